#pragma once
// Memory for secrets that the program holds for a while: the key sequence,
// keys derived from passwords, an opened slot. Each lives in pages of its
// own, kept out of swap where the system allows it (a refusal is tolerated:
// the secret is still wiped), and is wiped when it is given back.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

namespace zh {

// Initialises the cryptographic library once; throws std::runtime_error when
// it cannot start (no source of randomness).
void EnsureSodium();

// A fixed-size buffer outside the ordinary heap: locked, fenced by guard
// pages, and wiped when it goes.
class SecureBuffer {
public:
    explicit SecureBuffer(std::size_t size);
    ~SecureBuffer();
    SecureBuffer(SecureBuffer&& other) noexcept;
    SecureBuffer& operator=(SecureBuffer&&) = delete;
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// A secret held for a while (the key sequence) in locked pages of its own,
// fenced by guard pages: giving one back never unlocks another, as page
// locks on the ordinary heap would. A copy gets pages of its own; the bytes
// are wiped when they go.
class LockedSecret {
public:
    LockedSecret() = default;
    explicit LockedSecret(QByteArrayView bytes);
    ~LockedSecret();
    LockedSecret(const LockedSecret& other);
    LockedSecret& operator=(const LockedSecret& other);
    LockedSecret(LockedSecret&& other) noexcept;
    LockedSecret& operator=(LockedSecret&& other) noexcept;

    // Takes a copy of `bytes` into new pages; the secret held until now is wiped.
    void assign(QByteArrayView bytes);
    void clear();

    QByteArrayView view() const { return {data_, size_}; }
    const char* constData() const { return data_; }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

private:
    char* data_ = nullptr;
    qsizetype size_ = 0;
};

// Whether two secrets are equal, in a time that tells nothing of where they differ.
bool SameSecret(QByteArrayView a, QByteArrayView b);

}  // namespace zh
