#pragma once
// The Base64 alphabet and its decoding table, shared by the decoder of one
// text and the decoder of a document's lines.

#include <array>
#include <cstdint>

namespace zh::base64 {

inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr std::uint8_t kPad = 255;  // the value of "="
inline constexpr std::uint8_t kKeep = 64;  // a character outside the alphabet: the slot keeps its value

constexpr std::array<std::uint8_t, 256> MakeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table)
        v = kKeep;
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    table['='] = kPad;
    return table;
}
inline constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

}  // namespace zh::base64
