#pragma once
// Random numbers from the operating system's secure source.

#include <QByteArray>

#include <cstdint>

namespace zh {

// A number drawn uniformly from 0 to bound - 1 (bound > 0).
std::uint32_t SecureRandomBelow(std::uint32_t bound);

// count bytes, each drawn uniformly from low to high inclusive.
QByteArray SecureRandomBytes(int count, unsigned char low = 0, unsigned char high = 255);

}  // namespace zh
