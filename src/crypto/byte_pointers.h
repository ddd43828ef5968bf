#pragma once
// The cipher engine takes its buffers as void pointers, as its interface
// always has; inside, they are read and written as bytes.

#include <cstdint>

namespace zh {

inline const std::uint8_t* Bytes(const void* p)
{
    return static_cast<const std::uint8_t*>(p);
}

inline std::uint8_t* Bytes(void* p)
{
    return static_cast<std::uint8_t*>(p);
}

}  // namespace zh
