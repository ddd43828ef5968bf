#pragma once
// Wiping secrets held in QByteArray. A QByteArray may share its buffer with
// copies elsewhere; only a buffer that this object alone holds is wiped, so
// wiping never destroys a value that someone else still uses.

#include "crypto/secure_wipe.h"

#include <QByteArray>

namespace zh {

inline void WipeSecret(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        SecureWipe(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

}  // namespace zh
