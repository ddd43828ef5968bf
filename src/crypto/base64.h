#pragma once
// Base64 with the standard alphabet and "=" padding, no line breaks.
// Decoding is lenient and never fails: only whole groups of four characters
// are read, "=" ends only its own group, and a character outside the
// alphabet keeps the value its slot had in the previous group of the same
// call (0 in the first group).

#include <cstddef>
#include <string>
#include <string_view>

namespace zh {

// Writes 4 * ((count + 2) / 3) characters to out.
void EncodeBase64Bytes(const void* in, char* out, std::size_t count);

// Reads count / 4 whole groups from in and writes at most 3 bytes per group
// to out; returns the number of bytes written.
std::size_t DecodeBase64Bytes(const char* in, void* out, std::size_t count);

std::string EncodeBase64Text(std::string_view bytes);
std::string DecodeBase64Text(std::string_view text);

constexpr std::size_t Base64EncodedSize(std::size_t byteCount)
{
    return 4 * ((byteCount + 2) / 3);
}

}  // namespace zh
