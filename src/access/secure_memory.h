#pragma once
// Memory for secrets that the program holds for a while: the key sequence,
// keys derived from passwords, an opened slot. Such memory is kept out of
// swap where the system allows it (a refusal is tolerated: the secret is
// still wiped) and wiped when it is given back.

#include <QByteArray>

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

// Keeps the buffer of a secret held for the whole run (the key sequence) out
// of swap. The bytes must stay in this buffer until UnlockAndWipeSecret.
void LockSecret(QByteArray& bytes);
// Unlocks, wipes and empties a secret that LockSecret locked.
void UnlockAndWipeSecret(QByteArray& bytes);

}  // namespace zh
