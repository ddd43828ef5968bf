#pragma once
// Wiping secrets (passwords, the key sequence, plain text) before their
// memory is given back. Qt's containers may share their buffer with copies
// elsewhere; only a buffer that this object alone holds is wiped, so wiping
// never destroys a value that someone else still uses.

#include "crypto/document.h"
#include "crypto/secure_wipe.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace zh {

inline void WipeSecret(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        SecureWipe(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

inline void WipeSecret(QString& text)
{
    if (!text.isEmpty() && text.isDetached())
        SecureWipe(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

inline void WipeSecret(std::string& text)
{
    SecureWipe(text.data(), text.size());
    text.clear();
}

inline void WipeSecret(DocumentText& text)
{
    text.clear();
}

// Wipes a secret when the scope ends, on every path out of it.
template <typename Secret>
class WipeOnExit {
public:
    explicit WipeOnExit(Secret& secret) : secret_(secret) {}
    ~WipeOnExit() { WipeSecret(secret_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    Secret& secret_;
};

}  // namespace zh
