#pragma once
// Helpers shared by the crypto tests: hex conversion and running a test row
// on a chosen AES path.

#include <QTest>

#include <string>
#include <string_view>

#include "crypto/aes_path.h"

namespace zh::test {

inline std::string FromHex(std::string_view hex)
{
    std::string bytes;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    return bytes;
}

inline QByteArray Hex(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex();
}

inline const char* PathName(AesPath path)
{
    return path == AesPath::Table ? "table" : "hardware";
}

// Selects an AES path for the lifetime of the object and restores the
// previous selection afterwards.
class ScopedAesPath {
public:
    explicit ScopedAesPath(AesPath path) : previous_(SelectedAesPath()), selected_(SelectAesPath(path)) {}
    ~ScopedAesPath() { SelectAesPath(previous_); }
    bool Selected() const { return selected_; }

private:
    AesPath previous_;
    bool selected_;
};

}  // namespace zh::test

Q_DECLARE_METATYPE(zh::AesPath)

// Selects the AES path of the current data row; skips the row when it asks
// for the hardware path on a processor without it.
#define ZH_USE_AES_PATH(path)                                                                                \
    const zh::test::ScopedAesPath scopedAesPath_(path);                                                      \
    if (!scopedAesPath_.Selected())                                                                          \
    QSKIP("No hardware AES path on this processor or in this build")
