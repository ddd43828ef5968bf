#pragma once
// Overwrites secret material so that the compiler cannot drop the stores as
// dead, even when the memory is freed right afterwards.

#include <cstddef>
#include <cstring>

namespace zh {

inline void SecureWipe(void* data, std::size_t size, unsigned char value = 0)
{
    if (size == 0)
        return;
    std::memset(data, value, size);
#if defined(__GNUC__) || defined(__clang__)
    __asm__ __volatile__("" : : "r"(data) : "memory");
#else
    auto* volatile p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = value;
#endif
}

}  // namespace zh
