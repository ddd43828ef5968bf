#pragma once
// The line model of texts and document files: CR LF, a lone CR and a lone LF
// are line breaks, the text ends at a zero byte, and a final line break adds
// no empty line. Lines are found sixteen or eight bytes at a time, since
// documents run to many short lines.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zh::lines {

// Bits 7, 15, ... set for the bytes of w that are CR or LF; exact for the
// lowest such byte (the zero-byte test after an XOR, whose false hits only
// lie above a true one).
inline std::uint64_t LineBreakBytes(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const std::uint64_t cr = w ^ (ones * '\r'), lf = w ^ (ones * '\n');
    return (((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & highs;
}

// The index of the first CR or LF at or after i, or size: sixteen bytes at a
// time where the processor compares vectors, else eight.
inline std::size_t FindLineBreak(const char* data, std::size_t i, std::size_t size)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, data + i, 8);
            if (const std::uint64_t hits = LineBreakBytes(w))
                return i + static_cast<std::size_t>(std::countr_zero(hits) / 8);
        }
    }
    while (i < size && data[i] != '\r' && data[i] != '\n')
        ++i;
    return i;
}

// The text up to its first zero byte.
inline std::string_view CutAtZero(std::string_view text)
{
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// Calls visit(line) for each line of text, without its break; returns
// whether the text ended with a line break. CR LF, a lone CR and a lone LF are
// breaks; the text ends at a zero byte (ForEachLine), or has been cut there
// already (ForEachCutLine).
// Bit k set where data[block + k] is CR or LF, for the up to 64 bytes from block.
inline std::uint64_t LineBreakMask(const char* data, std::size_t block, std::size_t size)
{
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    if (block + 64 <= size) {
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block + 16 * part));
            const auto bits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            mask |= std::uint64_t(bits) << (16 * part);
        }
        return mask;
    }
#endif
    const std::size_t end = std::min(size, block + 64);
    for (std::size_t i = block; i < end; ++i)
        if (data[i] == '\r' || data[i] == '\n')
            mask |= std::uint64_t(1) << (i - block);
    return mask;
}

template <class Visit>
bool ForEachCutLine(std::string_view text, Visit&& visit)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    // The breaks are taken from a mask of 64 bytes at a time, so that a short
    // line costs one bit scan rather than a search of its own.
    for (std::size_t block = 0; block < size; block += 64) {
        for (std::uint64_t mask = LineBreakMask(data, block, size); mask != 0; mask &= mask - 1) {
            const std::size_t i = block + static_cast<std::size_t>(std::countr_zero(mask));
            if (i < start)
                continue;  // the LF of a CR LF pair
            visit(text.substr(start, i - start));
            start = data[i] == '\r' && i + 1 < size && data[i + 1] == '\n' ? i + 2 : i + 1;
        }
    }
    if (start < size) {
        visit(text.substr(start));
        return false;
    }
    return size > 0;
}

template <class Visit>
bool ForEachLine(std::string_view text, Visit&& visit)
{
    return ForEachCutLine(CutAtZero(text), std::forward<Visit>(visit));
}

inline bool EndsWithLineBreak(std::string_view text)
{
    text = CutAtZero(text);
    return !text.empty() && (text.back() == '\r' || text.back() == '\n');
}

// The number of lines ForEachLine visits in a text that CutAtZero has cut,
// counted in one sweep over the bytes rather than line by line: every LF
// ends a line, and every CR that no LF follows.
inline std::size_t CountCutLines(std::string_view text)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t breaks = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each round adds at most 2 to a byte's count, so the counts are summed
    // up before 128 rounds can overflow them.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (i + 17 <= size) {
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 127 && i + 17 <= size; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
            const __m128i lfs = _mm_cmpeq_epi8(v, lf);
            const __m128i loneCrs = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr));
            counts = _mm_sub_epi8(_mm_sub_epi8(counts, lfs), loneCrs);  // a hit compares as -1
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        breaks += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < size; ++i)
        breaks += data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n'));
    const bool openLast = size > 0 && data[size - 1] != '\r' && data[size - 1] != '\n';
    return breaks + (openLast ? 1 : 0);
}

inline std::size_t CountLines(std::string_view text)
{
    return CountCutLines(CutAtZero(text));
}

// The 1-based line that holds text[position] (or starts there), by the same
// rule: CR LF, a lone CR and a lone LF each end a line. For bytes as for the
// UTF-16 units of a text a window shows.
template <class Char>
std::size_t LineNumberAt(const Char* text, std::size_t size, std::size_t position)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < size; ++i) {
        if (text[i] == Char('\n') || (text[i] == Char('\r') && (i + 1 >= size || text[i + 1] != Char('\n'))))
            ++line;
    }
    return line;
}

}  // namespace zh::lines
