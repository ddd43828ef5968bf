#pragma once
// The document reader as it worked before lines were decoded in one pass: the
// lines are found one after another, each is decoded on its own by the
// lenient rule written out slot by slot, and the stream is decrypted at the
// end. The tests hold the one-pass reader to it byte for byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/document_text.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "crypto/text_lines.h"

namespace zh::test {

// Whole groups of four only; "=" ends only its own group; a character
// outside the alphabet keeps the value its slot had in the previous group
// (0 in the first).
inline std::string DecodeLineSlotBySlot(std::string_view line)
{
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr int kPad = 255;
    int q[4] = {0, 0, 0, 0};
    std::string out;
    for (std::size_t g = 0; g + 4 <= line.size(); g += 4) {
        for (int k = 0; k < 4; ++k) {
            const char c = line[g + std::size_t(k)];
            const std::size_t value = kAlphabet.find(c);
            if (c == '=')
                q[k] = kPad;
            else if (value != std::string_view::npos)
                q[k] = int(value);
        }
        out += char(std::uint8_t((q[0] << 2) | (q[1] >> 4)));
        if (q[2] == kPad)
            continue;
        out += char(std::uint8_t((q[1] << 4) | (q[2] >> 2)));
        if (q[3] == kPad)
            continue;
        out += char(std::uint8_t((q[2] << 6) | q[3]));
    }
    return out;
}

// The Base64 lines of a document file, decoded line by line.
inline DocumentText DecodeLinesOneByOne(std::string_view file)
{
    DocumentText decoded;
    decoded.endsWithLineBreak = lines::ForEachLine(
        file, [&](std::string_view stored) { decoded.appendLine(DecodeLineSlotBySlot(stored)); });
    return decoded;
}

inline DocumentText DecryptLineByLine(std::string_view file, std::string_view keySequence)
{
    DocumentText plain = DecodeLinesOneByOne(file);
    TZH_rijndael cipher;
    cipher.SetKeyFromText<TZH_sha1>(keySequence);
    cipher.DecryptCfb8(plain.data(), plain.data(), plain.bytes().size());
    return plain;
}

}  // namespace zh::test
