/*
 * Turns bytes into padded Base64 and back, with functions on raw buffers and string wrappers that
 * size the buffers for them. Decoding goes through up to three stages: a quick loop over groups of
 * alphabet characters, a shortcut for a padded last group, and a slower loop that remembers the
 * value of each slot. Each stage starts at the group where the one before it stopped.
 */
#include "crypto/base64.h"

#include <cstdint>

#include "crypto/base64_table.h"

namespace zh {
namespace {

using base64::kAlphabet;
using base64::kDecode;
using base64::kKeep;
using base64::kPad;

}  // namespace

void EncodeBase64Bytes(const void* in, char* out, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(in);
    std::size_t i = 0;
    // Comparing i + 3 rather than count - 3 matters because the subtraction would wrap for counts
    // below 3.
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = kAlphabet[(v >> 6) & 63];
        out[3] = kAlphabet[v & 63];
        out += 4;
    }
    const std::size_t rest = count - i;
    if (rest == 1) {
        // One byte leaves 6 bits and then 2, moved to the top of the second character: 0xFF
        // becomes "/w==".
        out[0] = kAlphabet[p[i] >> 2];
        out[1] = kAlphabet[(p[i] & 3) << 4];
        out[2] = '=';
        out[3] = '=';
    } else if (rest == 2) {
        out[0] = kAlphabet[p[i] >> 2];
        out[1] = kAlphabet[((p[i] & 3) << 4) | (p[i + 1] >> 4)];
        out[2] = kAlphabet[(p[i + 1] & 15) << 2];
        out[3] = '=';
    }
}

std::size_t DecodeBase64Bytes(const char* in, void* out, std::size_t count)
{
    auto* o = static_cast<std::uint8_t*>(out);
    std::uint8_t q[4] = {0, 0, 0, 0};
    std::size_t written = 0;
    // The count % 4 characters left over at the end are never read.
    const std::size_t groups = count / 4;
    std::size_t g = 0;
    // Groups of four alphabet characters, the bulk of any line, without the
    // bookkeeping the others need; the first other group leaves the slots as
    // the last whole group set them.
    for (; g < groups; ++g, in += 4) {
        const std::uint8_t v0 = kDecode[static_cast<unsigned char>(in[0])];
        const std::uint8_t v1 = kDecode[static_cast<unsigned char>(in[1])];
        const std::uint8_t v2 = kDecode[static_cast<unsigned char>(in[2])];
        const std::uint8_t v3 = kDecode[static_cast<unsigned char>(in[3])];
        // Alphabet values are below 64, while kKeep is 64 and kPad 255, so one test of the OR
        // covers all four characters.
        if ((v0 | v1 | v2 | v3) >= 64)
            break;
        const std::uint32_t v =
            (std::uint32_t{v0} << 18) | (std::uint32_t{v1} << 12) | (std::uint32_t{v2} << 6) | v3;
        o[written] = static_cast<std::uint8_t>(v >> 16);
        o[written + 1] = static_cast<std::uint8_t>(v >> 8);
        o[written + 2] = static_cast<std::uint8_t>(v);
        written += 3;
    }
    if (g + 1 == groups) {
        // The last group of a line, padded as the encoder pads it.
        const std::uint8_t v0 = kDecode[static_cast<unsigned char>(in[0])];
        const std::uint8_t v1 = kDecode[static_cast<unsigned char>(in[1])];
        const std::uint8_t v2 = kDecode[static_cast<unsigned char>(in[2])];
        // "QQ==" yields one byte and "QUI=" two. A group such as "QQ=A" or one with an unknown
        // character fails the test and goes to the slower loop.
        if ((v0 | v1) < 64 && in[3] == '=' && (v2 < 64 || in[2] == '=')) {
            o[written++] = static_cast<std::uint8_t>((v0 << 2) | (v1 >> 4));
            if (v2 < 64)
                o[written++] = static_cast<std::uint8_t>((v1 << 4) | (v2 >> 2));
            return written;
        }
    }
    // The quick loop does not fill q, so the slots are reloaded from the group just before in; an
    // unknown character in the next group then finds the right earlier value.
    if (g > 0 && g < groups)
        for (int k = 0; k < 4; ++k)
            q[k] = kDecode[static_cast<unsigned char>(in[k - 4])];
    for (; g < groups; ++g, in += 4) {
        const std::uint8_t v0 = kDecode[static_cast<unsigned char>(in[0])];
        const std::uint8_t v1 = kDecode[static_cast<unsigned char>(in[1])];
        const std::uint8_t v2 = kDecode[static_cast<unsigned char>(in[2])];
        const std::uint8_t v3 = kDecode[static_cast<unsigned char>(in[3])];
        if ((v0 | v1 | v2 | v3) < 64) {  // four alphabet characters: the common case
            q[0] = v0, q[1] = v1, q[2] = v2, q[3] = v3;
        } else {
            if (v0 != kKeep)
                q[0] = v0;
            if (v1 != kKeep)
                q[1] = v1;
            if (v2 != kKeep)
                q[2] = v2;
            if (v3 != kKeep)
                q[3] = v3;
        }
        o[written++] = static_cast<std::uint8_t>((q[0] << 2) | (q[1] >> 4));
        // Padding in the third slot ends the group whatever the fourth holds, but later groups are
        // still decoded.
        if (q[2] == kPad)
            continue;
        o[written++] = static_cast<std::uint8_t>((q[1] << 4) | (q[2] >> 2));
        if (q[3] == kPad)
            continue;
        o[written++] = static_cast<std::uint8_t>((q[2] << 6) | q[3]);
    }
    return written;
}

std::string EncodeBase64Text(std::string_view bytes)
{
    std::string text(Base64EncodedSize(bytes.size()), '\0');
    EncodeBase64Bytes(bytes.data(), text.data(), bytes.size());
    return text;
}

std::string DecodeBase64Text(std::string_view text)
{
    // Three bytes per whole group is the upper limit; the resize cuts it to what was written, so
    // "QQ==" reserves 3 and keeps 1.
    std::string bytes(text.size() / 4 * 3, '\0');
    bytes.resize(DecodeBase64Bytes(text.data(), bytes.data(), text.size()));
    return bytes;
}

}  // namespace zh
