#include "access/secure_memory.h"

#include "platform/file_error.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace zh {

void EnsureSodium()
{
    // Safe to call again and from several threads; -1 only when it cannot start.
    if (sodium_init() < 0)
        throw SystemError(QStringLiteral("Die Kryptographie-Bibliothek kann nicht gestartet werden"), 0);
}

SecureBuffer::SecureBuffer(std::size_t size) : size_(size)
{
    EnsureSodium();
    data_ = static_cast<unsigned char*>(sodium_malloc(size));
    if (!data_)
        throw std::bad_alloc();
}

SecureBuffer::~SecureBuffer()
{
    sodium_free(data_);  // wipes before it unmaps; null is allowed
}

SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept : data_(other.data_), size_(other.size_)
{
    other.data_ = nullptr;
    other.size_ = 0;
}

LockedSecret::LockedSecret(QByteArrayView bytes)
{
    assign(bytes);
}

LockedSecret::~LockedSecret()
{
    clear();
}

LockedSecret::LockedSecret(const LockedSecret& other) : LockedSecret(other.view())
{
}

LockedSecret& LockedSecret::operator=(const LockedSecret& other)
{
    if (this != &other)
        assign(other.view());
    return *this;
}

LockedSecret::LockedSecret(LockedSecret&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
{
}

LockedSecret& LockedSecret::operator=(LockedSecret&& other) noexcept
{
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void LockedSecret::assign(QByteArrayView bytes)
{
    char* copy = nullptr;
    if (!bytes.isEmpty()) {
        EnsureSodium();
        // Its own pages, locked where the system allows; a refusal still leaves them guarded and wiped.
        copy = static_cast<char*>(sodium_malloc(std::size_t(bytes.size())));
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, bytes.data(), std::size_t(bytes.size()));
    }
    clear();  // after the copy: `bytes` may lie in the pages given back here
    data_ = copy;
    size_ = bytes.size();
}

void LockedSecret::clear()
{
    sodium_free(data_);  // wipes and unlocks only these pages; null is allowed
    data_ = nullptr;
    size_ = 0;
}

bool SameSecret(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    return a.isEmpty() || sodium_memcmp(a.data(), b.data(), std::size_t(a.size())) == 0;
}

}  // namespace zh
