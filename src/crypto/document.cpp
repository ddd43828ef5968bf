#include "crypto/document.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crypto/base64.h"
#include "crypto/base64_lines.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "crypto/text_lines.h"

namespace zh {
namespace {

using lines::CountCutLines;
using lines::CountLines;
using lines::CutAtZero;
using lines::ForEachCutLine;

constexpr std::string_view kLineBreak = "\r\n";

// The cipher of one document operation: keyed from the key sequence through
// SHA-1, wiped when it goes out of scope.
struct DocumentCipher {
    TZH_rijndael cipher;
    explicit DocumentCipher(std::string_view keySequence) { cipher.SetKeyFromText<TZH_sha1>(keySequence); }
    ~DocumentCipher() { cipher.Wipe(); }
};

// The size of a document file for the given lines.
std::size_t StoredSize(const DocumentText& plain)
{
    if (plain.empty())
        return 0;
    std::size_t size = kLineBreak.size() * (plain.lineCount() - 1 + (plain.endsWithLineBreak ? 1 : 0));
    for (std::size_t i = 0; i < plain.lineCount(); ++i)
        size += Base64EncodedSize(plain.lineEnd(i) - plain.lineStart(i));
    return size;
}

// Writes the Base64 texts of the encrypted lines, joined by CR LF, to out,
// which has room for StoredSize(plain). Consecutive lines are encrypted in
// one run of the cipher, as the stream runs on across lines anyway, and then
// encoded line by line; a line longer than a run goes through in pieces of a
// multiple of 3 bytes, whose Base64 texts join into the text of the line.
void EncryptLinesInRuns(TZH_rijndael& cipher, const DocumentText& plain, char* out)
{
    constexpr std::size_t kRun = 12 * 1024;  // a multiple of 3
    std::vector<std::uint8_t> scratch(kRun);
    const char* const bytes = plain.bytes().data();
    const std::size_t count = plain.lineCount();
    const auto encode = [&](const std::uint8_t* from, std::size_t n) {
        EncodeBase64Bytes(from, out, n);
        out += Base64EncodedSize(n);
    };
    const auto endLine = [&](std::size_t i) {
        if (i + 1 < count || plain.endsWithLineBreak)
            out = std::copy(kLineBreak.begin(), kLineBreak.end(), out);
    };
    for (std::size_t i = 0; i < count;) {
        const std::size_t first = plain.lineStart(i);
        if (plain.lineEnd(i) - first > kRun) {
            for (std::size_t off = first; off < plain.lineEnd(i); off += kRun) {
                const std::size_t n = std::min(kRun, plain.lineEnd(i) - off);
                cipher.EncryptCfb8(bytes + off, scratch.data(), n);
                encode(scratch.data(), n);
            }
            endLine(i++);
            continue;
        }
        std::size_t last = i + 1;  // the run holds lines i to last - 1
        while (last < count && plain.lineEnd(last) - first <= kRun)
            ++last;
        if (plain.lineEnd(last - 1) > first)
            cipher.EncryptCfb8(bytes + first, scratch.data(), plain.lineEnd(last - 1) - first);
        for (; i < last; ++i) {
            encode(scratch.data() + (plain.lineStart(i) - first), plain.lineEnd(i) - plain.lineStart(i));
            endLine(i);
        }
    }
}

}  // namespace

DocumentText SplitLines(std::string_view text)
{
    text = CutAtZero(text);
    DocumentText result;
    result.reserve(CountCutLines(text), text.size());
    result.endsWithLineBreak = ForEachCutLine(text, [&](std::string_view line) { result.appendLine(line); });
    return result;
}

std::string JoinLines(const DocumentText& text)
{
    if (text.empty())
        return {};
    std::string out;
    out.reserve(text.bytes().size() +
                kLineBreak.size() * (text.lineCount() - 1 + (text.endsWithLineBreak ? 1 : 0)));
    for (std::size_t i = 0; i < text.lineCount(); ++i) {
        if (i > 0)
            out += kLineBreak;
        out += text.line(i);
    }
    if (text.endsWithLineBreak)
        out += kLineBreak;
    return out;
}

DocumentText DecryptDocument(std::string_view fileBytes, std::string_view keySequence)
{
    DocumentText result;
    // A stored line holds at least 4 characters for every 3 bytes it decodes
    // to; what is reserved but never written costs no memory. The lines are
    // not counted first, as that reads the file once more: room is reserved
    // for lines of kShortLine bytes on average, and a file of shorter ones has
    // the rest of its lines counted once they might not fit, then reserved
    // exactly, so that the line ends never grow by doubling.
    constexpr std::size_t kShortLine = 32;
    result.reserve(fileBytes.size() / kShortLine + 1, fileBytes.size() / 4 * 3);
    bool counted = false;
    DocumentCipher key(keySequence);
    // The lines are decoded in runs, and each run is decrypted while its
    // bytes are in the cache: the stream runs on across lines anyway.
    constexpr std::size_t kRun = 16 * 1024;
    constexpr std::size_t kRunLines = 4 * 1024;
    std::size_t decrypted = 0;
    // The decoder stops at a zero byte, where the text ends, so that the file
    // is not searched for one first.
    std::size_t at = 0;
    while (at < fileBytes.size() && fileBytes[at] != '\0') {
        if (!counted && result.lineCapacity() - result.lineCount() < kRunLines) {
            result.reserve(result.lineCount() + CountLines(fileBytes.substr(at)), 0);
            counted = true;
        }
        at = DecodeBase64Lines(fileBytes, at, result, kRun, kRunLines);
        const std::size_t end = result.bytes().size();
        if (end > decrypted)
            key.cipher.DecryptCfb8(result.data() + decrypted, result.data() + decrypted, end - decrypted);
        decrypted = end;
    }
    result.endsWithLineBreak = at > 0 && (fileBytes[at - 1] == '\r' || fileBytes[at - 1] == '\n');
    return result;
}

std::string EncryptDocument(const DocumentText& plain, std::string_view keySequence)
{
    std::string out(StoredSize(plain), '\0');
    DocumentCipher key(keySequence);
    EncryptLinesInRuns(key.cipher, plain, out.data());
    return out;
}

std::string EncryptPlainText(std::string_view text, std::string_view keySequence)
{
    return EncryptDocument(SplitLines(text), keySequence);
}

std::string DecryptPlainText(std::string_view fileBytes, std::string_view keySequence)
{
    return JoinLines(DecryptDocument(fileBytes, keySequence));
}

}  // namespace zh
