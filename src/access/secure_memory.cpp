#include "access/secure_memory.h"

#include "platform/secret_bytes.h"

#include <sodium.h>

#include <new>
#include <stdexcept>

namespace zh {

void EnsureSodium()
{
    // Safe to call again and from several threads; -1 only when it cannot start.
    if (sodium_init() < 0)
        throw std::runtime_error("Die Kryptographie-Bibliothek kann nicht gestartet werden");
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

void LockSecret(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    bytes.detach();
    // A refusal (a low lock limit) is tolerated: the secret is still wiped.
    (void)sodium_mlock(bytes.data(), std::size_t(bytes.size()));
}

void UnlockAndWipeSecret(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        (void)sodium_munlock(bytes.data(), std::size_t(bytes.size()));  // wipes too
    WipeSecret(bytes);
}

}  // namespace zh
