#pragma once
// Clearing secrets (passwords, key sequence, plain text) before their memory
// is given back: the overloads the command line needs beside the core's
// WipeSecret for QByteArray.

#include "access/secret_bytes.h"
#include "crypto/secure_wipe.h"

#include <QString>

#include <string>

namespace zh::cli {

inline void Wipe(std::string& text)
{
    SecureWipe(text.data(), text.size());
    text.clear();
}

inline void Wipe(QByteArray& bytes) { WipeSecret(bytes); }

inline void Wipe(QString& text)
{
    if (!text.isEmpty() && text.isDetached())  // shared data is cleared by its last holder
        SecureWipe(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

// Wipes a string when the scope ends, on every path out of it.
template <typename Text>
class WipeOnExit {
public:
    explicit WipeOnExit(Text& text) : text_(text) {}
    ~WipeOnExit() { Wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    Text& text_;
};

}  // namespace zh::cli
