/*
 * Draws 32-bit values from the system generator, redrawing those that would skew the result, and
 * fills byte arrays one draw at a time.
 */
#include "platform/secure_random.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace zh {

std::uint32_t SecureRandomBelow(std::uint32_t bound)
{
    if (bound == 0)
        throw std::invalid_argument("SecureRandomBelow: bound must be positive");
    // Rejection sampling: values below `threshold` would make the low results
    // slightly more likely than the high ones.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
    // For bound 10 the threshold is 4294967286 % 10 = 6: values 0 to 5 are redrawn, and the
    // remaining 4294967290 split evenly over ten results.
    for (;;) {
        const std::uint32_t value = QRandomGenerator::system()->generate();
        if (value >= threshold)
            return value % bound;
    }
}

QByteArray SecureRandomBytes(int count, unsigned char low, unsigned char high)
{
    if (low > high)
        throw std::invalid_argument("SecureRandomBytes: low must not exceed high");
    if (count <= 0)
        return {};
    QByteArray bytes(count, Qt::Uninitialized);
    // 0 to 255 gives 256, which no longer fits in a byte.
    const std::uint32_t span = std::uint32_t(high) - low + 1;
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(low + SecureRandomBelow(span));
    return bytes;
}

}  // namespace zh
