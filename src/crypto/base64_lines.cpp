#include "crypto/base64_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "crypto/base64.h"
#include "crypto/base64_table.h"
#include "crypto/text_lines.h"

namespace zh {
namespace {

using base64::kDecode;

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

std::uint8_t Value(const char* at)
{
    return kDecode[static_cast<unsigned char>(*at)];
}

}  // namespace

std::size_t DecodeBase64Lines(std::string_view text, std::size_t at, DocumentText& out, std::size_t enough,
                              std::size_t maxLines)
{
    const char* const in = text.data();
    const std::size_t size = text.size();
    // A line of n characters decodes to at most n / 4 * 3 bytes.
    auto* const begin = reinterpret_cast<std::uint8_t*>(out.roomFor((size - at) / 4 * 3));
    std::uint8_t* o = begin;
    std::size_t i = at;
    const std::size_t lastLine = out.lineCount() + std::min(maxLines, size - at);
    while (i < size && std::size_t(o - begin) < enough && out.lineCount() < lastLine) {
        const std::size_t lineStart = i;
        std::uint8_t* const lineOut = o;
        // Whole groups of four alphabet characters, the bulk of every line.
        for (; i + 4 <= size; i += 4, o += 3) {
            const std::uint8_t v0 = Value(in + i), v1 = Value(in + i + 1);
            const std::uint8_t v2 = Value(in + i + 2), v3 = Value(in + i + 3);
            if ((v0 | v1 | v2 | v3) >= 64)
                break;
            const std::uint32_t v =
                (std::uint32_t{v0} << 18) | (std::uint32_t{v1} << 12) | (std::uint32_t{v2} << 6) | v3;
            o[0] = static_cast<std::uint8_t>(v >> 16);
            o[1] = static_cast<std::uint8_t>(v >> 8);
            o[2] = static_cast<std::uint8_t>(v);
        }
        // Where the groups stopped, a well-formed line either ends or has its
        // padded last group. That group is decoded before it is known to be
        // one, and kept or not without a branch, since files mix both endings
        // at random. Room is left for the two bytes: the text before i
        // decoded to at most 3 bytes for each 4 characters, and 4 remain.
        if (i + 4 <= size) {
            const std::uint8_t v0 = Value(in + i), v1 = Value(in + i + 1), v2 = Value(in + i + 2);
            const bool lastGroup = i + 4 == size || IsBreak(in[i + 4]);
            const bool padded =
                lastGroup & ((v0 | v1) < 64) & (in[i + 3] == '=') & ((v2 < 64) | (in[i + 2] == '='));
            o[0] = static_cast<std::uint8_t>((v0 << 2) | (v1 >> 4));
            o[1] = static_cast<std::uint8_t>((v1 << 4) | (v2 >> 2));
            o += std::size_t(padded) * (1 + std::size_t(v2 < 64));
            i += 4 * std::size_t(padded);
        }
        if (i < size && !IsBreak(in[i])) {
            // Anything else (a character outside the alphabet, "=" within the
            // line, a partial last group): the whole line again, as the
            // lenient decoder of one line reads it.
            i = lines::FindLineBreak(in, i, size);
            // The text ends at a zero byte, and only this path meets one: it
            // is no character of the alphabet, no "=" and no break.
            if (const void* zero = std::memchr(in + lineStart, 0, i - lineStart)) {
                const std::size_t end = std::size_t(static_cast<const char*>(zero) - in);
                if (end > lineStart)
                    out.addWrittenLine(DecodeBase64Bytes(in + lineStart, lineOut, end - lineStart));
                return end;
            }
            o = lineOut + DecodeBase64Bytes(in + lineStart, lineOut, i - lineStart);
        }
        out.addWrittenLine(std::size_t(o - lineOut));
        if (i < size)
            i += in[i] == '\r' && i + 1 < size && in[i + 1] == '\n' ? 2 : 1;
    }
    return i;
}

}  // namespace zh
