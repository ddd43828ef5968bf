#include "crypto/document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "crypto/base64.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"

namespace zh {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Whether any of the eight bytes in w is a CR or an LF (the zero-byte test
// of each after an XOR, which has no false answers for the word as a whole).
inline bool HasLineBreakByte(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const std::uint64_t cr = w ^ (ones * '\r'), lf = w ^ (ones * '\n');
    return ((((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & highs) != 0;
}

// Calls visit(line) for each line of text, without its break; returns
// whether the text ended with a line break. CR LF, a lone CR and a lone LF are
// breaks; the text ends at a zero byte. Lines are found eight bytes at a time.
template <class Visit>
bool ForEachLine(std::string_view text, Visit&& visit)
{
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    std::size_t i = 0;
    for (;;) {
        for (std::uint64_t w; i + 8 <= size; i += 8) {
            std::memcpy(&w, data + i, 8);
            if (HasLineBreakByte(w)) break;
        }
        while (i < size && data[i] != '\r' && data[i] != '\n') ++i;
        if (i >= size) break;
        visit(text.substr(start, i - start));
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        start = ++i;
    }
    if (start < size) {
        visit(text.substr(start));
        return false;
    }
    return size > 0;
}

std::size_t CountLines(std::string_view text)
{
    std::size_t count = 0;
    ForEachLine(text, [&](std::string_view) { ++count; });
    return count;
}

// The cipher of one document operation: keyed from the key sequence through
// SHA-1, wiped when it goes out of scope.
struct DocumentCipher {
    TZH_rijndael cipher;
    explicit DocumentCipher(std::string_view keySequence) { cipher.SetKeyFromText<TZH_sha1>(keySequence); }
    ~DocumentCipher() { cipher.Wipe(); }
};

// Encrypts one line, continuing the stream, and appends its Base64 text.
// Long lines go through in pieces of a multiple of 3 bytes, whose Base64
// texts join into the text of the whole line.
void AppendEncryptedLine(TZH_rijndael& cipher, std::string_view line, std::string& out)
{
    constexpr std::size_t kPiece = 3 * 1024;
    std::array<std::uint8_t, kPiece> scratch;
    std::size_t pos = out.size();
    out.resize(pos + Base64EncodedSize(line.size()));
    for (std::size_t off = 0; off < line.size(); off += kPiece) {
        const std::size_t n = std::min(kPiece, line.size() - off);
        cipher.EncryptCfb8(line.data() + off, scratch.data(), n);
        EncodeBase64Bytes(scratch.data(), out.data() + pos, n);
        pos += Base64EncodedSize(n);
    }
}

// Decodes one stored line, decrypts it in place continuing the stream and
// appends the plain bytes.
void AppendDecryptedLine(TZH_rijndael& cipher, std::string_view line, std::string& out)
{
    const std::size_t pos = out.size();
    out.resize(pos + line.size() / 4 * 3);
    const std::size_t n = DecodeBase64Bytes(line.data(), out.data() + pos, line.size());
    out.resize(pos + n);
    cipher.DecryptCfb8(out.data() + pos, out.data() + pos, n);
}

// Transforms the lines that forEach(visit) visits in order with one cipher
// keyed from the key sequence, and joins the results by CR LF. forEach runs
// twice, first to size the result exactly from lineSize(line).
template <class ForEach, class LineSize>
std::string JoinTransformedLines(ForEach&& forEach, bool endsWithLineBreak, std::string_view keySequence,
                                 LineSize&& lineSize,
                                 void (*appendLine)(TZH_rijndael&, std::string_view, std::string&))
{
    std::size_t size = 0;
    std::size_t count = 0;
    forEach([&](std::string_view line) {
        size += lineSize(line);
        ++count;
    });
    if (count == 0) return {};
    size += kLineBreak.size() * (count - 1 + (endsWithLineBreak ? 1 : 0));

    std::string out;
    out.reserve(size);
    DocumentCipher key(keySequence);
    std::size_t index = 0;
    forEach([&](std::string_view line) {
        if (index++ > 0) out += kLineBreak;
        appendLine(key.cipher, line, out);
    });
    if (endsWithLineBreak) out += kLineBreak;
    return out;
}

template <class ForEach>
std::string EncryptLines(ForEach&& forEach, bool endsWithLineBreak, std::string_view keySequence)
{
    return JoinTransformedLines(
        forEach, endsWithLineBreak, keySequence,
        [](std::string_view line) { return Base64EncodedSize(line.size()); }, &AppendEncryptedLine);
}

}  // namespace

DocumentText SplitLines(std::string_view text)
{
    DocumentText result;
    result.lines.reserve(CountLines(text));
    result.endsWithLineBreak = ForEachLine(text, [&](std::string_view line) { result.lines.emplace_back(line); });
    return result;
}

std::string JoinLines(const DocumentText& text)
{
    if (text.lines.empty()) return {};
    std::size_t size = kLineBreak.size() * (text.lines.size() - 1 + (text.endsWithLineBreak ? 1 : 0));
    for (const std::string& line : text.lines) size += line.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        if (i > 0) out += kLineBreak;
        out += text.lines[i];
    }
    if (text.endsWithLineBreak) out += kLineBreak;
    return out;
}

DocumentText DecryptDocument(std::string_view fileBytes, std::string_view keySequence)
{
    DocumentText result;
    result.lines.reserve(CountLines(fileBytes));
    DocumentCipher key(keySequence);
    result.endsWithLineBreak = ForEachLine(fileBytes, [&](std::string_view line) {
        AppendDecryptedLine(key.cipher, line, result.lines.emplace_back());
    });
    return result;
}

std::string EncryptDocument(const DocumentText& plain, std::string_view keySequence)
{
    return EncryptLines(
        [&](auto&& visit) {
            for (const std::string& line : plain.lines) visit(line);
        },
        plain.endsWithLineBreak, keySequence);
}

std::string EncryptPlainText(std::string_view text, std::string_view keySequence)
{
    const bool endsWithLineBreak = ForEachLine(text, [](std::string_view) {});
    return EncryptLines([&](auto&& visit) { ForEachLine(text, visit); }, endsWithLineBreak, keySequence);
}

std::string DecryptPlainText(std::string_view fileBytes, std::string_view keySequence)
{
    const bool endsWithLineBreak = ForEachLine(fileBytes, [](std::string_view) {});
    return JoinTransformedLines([&](auto&& visit) { ForEachLine(fileBytes, visit); }, endsWithLineBreak, keySequence,
                                [](std::string_view line) { return line.size() / 4 * 3; }, &AppendDecryptedLine);
}

}  // namespace zh
