#include "crypto/document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "crypto/base64.h"
#include "crypto/rijndael.h"
#include "crypto/secure_wipe.h"
#include "crypto/sha1.h"
#include "crypto/text_lines.h"

namespace zh {
namespace {

using lines::CountCutLines;
using lines::CutAtZero;
using lines::EndsWithLineBreak;
using lines::ForEachCutLine;
using lines::ForEachLine;

constexpr std::string_view kLineBreak = "\r\n";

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

// Decrypts stored lines in batches: the cipher bytes of consecutive lines
// are decoded into one buffer and decrypted in one run, as the stream runs
// on across lines anyway; a run of many bytes goes faster than many short
// ones. Each plain line goes to sink(line) in order.
template <class Sink>
class LineDecryptor {
public:
    LineDecryptor(TZH_rijndael& cipher, Sink& sink) : cipher_(cipher), sink_(sink)
    {
        buffer_.resize(kBatchBytes);
        lengths_.reserve(kBatchLines);
    }
    ~LineDecryptor() { SecureWipe(buffer_.data(), buffer_.size()); }
    LineDecryptor(const LineDecryptor&) = delete;
    LineDecryptor& operator=(const LineDecryptor&) = delete;

    void Add(std::string_view stored)
    {
        const std::size_t most = stored.size() / 4 * 3;
        if (used_ + most > buffer_.size() || lengths_.size() == kBatchLines) {
            Flush();
            if (most > buffer_.size()) {
                SecureWipe(buffer_.data(), buffer_.size());
                buffer_.resize(most);
            }
        }
        const std::size_t n = DecodeBase64Bytes(stored.data(), buffer_.data() + used_, stored.size());
        lengths_.push_back(n);
        used_ += n;
    }

    void Flush()
    {
        cipher_.DecryptCfb8(buffer_.data(), buffer_.data(), used_);
        std::size_t pos = 0;
        for (const std::size_t n : lengths_) {
            sink_(std::string_view(reinterpret_cast<const char*>(buffer_.data()) + pos, n));
            pos += n;
        }
        lengths_.clear();
        used_ = 0;
    }

private:
    static constexpr std::size_t kBatchBytes = 16 * 1024;
    static constexpr std::size_t kBatchLines = 1024;

    TZH_rijndael& cipher_;
    Sink& sink_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::size_t> lengths_;
    std::size_t used_ = 0;
};

// Decrypts the stored lines of a document file in order into sink(line);
// returns whether the file ended with a line break.
template <class Sink>
bool DecryptLines(std::string_view fileBytes, std::string_view keySequence, Sink&& sink)
{
    DocumentCipher key(keySequence);
    LineDecryptor<std::remove_reference_t<Sink>> decryptor(key.cipher, sink);
    const bool endsWithLineBreak =
        ForEachLine(fileBytes, [&](std::string_view line) { decryptor.Add(line); });
    decryptor.Flush();
    return endsWithLineBreak;
}

// The size of the lines that forEach(visit) visits, each measured by
// lineSize(line), joined by CR LF.
template <class ForEach, class LineSize>
std::size_t JoinedSize(ForEach&& forEach, bool endsWithLineBreak, LineSize&& lineSize)
{
    std::size_t size = 0;
    std::size_t count = 0;
    forEach([&](std::string_view line) {
        size += lineSize(line);
        ++count;
    });
    if (count == 0)
        return 0;
    return size + kLineBreak.size() * (count - 1 + (endsWithLineBreak ? 1 : 0));
}

// Encrypts the lines that forEach(visit) visits in order (it runs twice,
// first to size the result) and joins their Base64 texts by CR LF.
template <class ForEach>
std::string EncryptLines(ForEach&& forEach, bool endsWithLineBreak, std::string_view keySequence)
{
    std::string out;
    out.reserve(JoinedSize(forEach, endsWithLineBreak,
                           [](std::string_view line) { return Base64EncodedSize(line.size()); }));
    DocumentCipher key(keySequence);
    std::size_t index = 0;
    forEach([&](std::string_view line) {
        if (index++ > 0)
            out += kLineBreak;
        AppendEncryptedLine(key.cipher, line, out);
    });
    if (index > 0 && endsWithLineBreak)
        out += kLineBreak;
    return out;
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
    fileBytes = CutAtZero(fileBytes);
    DocumentText result;
    // A stored line holds at least 4 characters for every 3 bytes it decodes
    // to; what is reserved but never written costs no memory.
    result.reserve(CountCutLines(fileBytes), fileBytes.size() / 4 * 3);
    DocumentCipher key(keySequence);
    // Each line is decoded in place and the stream, which runs on across
    // lines, is decrypted in runs while the decoded bytes are in the cache.
    constexpr std::size_t kRun = 16 * 1024;
    std::size_t decrypted = 0;
    const auto decryptUpToEnd = [&] {
        const std::size_t end = result.bytes().size();
        if (end == decrypted)
            return;
        key.cipher.DecryptCfb8(result.data() + decrypted, result.data() + decrypted, end - decrypted);
        decrypted = end;
    };
    result.endsWithLineBreak = ForEachCutLine(fileBytes, [&](std::string_view stored) {
        result.appendLine(stored.size() / 4 * 3,
                          [&](char* at) { return DecodeBase64Bytes(stored.data(), at, stored.size()); });
        if (result.bytes().size() - decrypted >= kRun)
            decryptUpToEnd();
    });
    decryptUpToEnd();
    return result;
}

std::string EncryptDocument(const DocumentText& plain, std::string_view keySequence)
{
    return EncryptLines(
        [&](auto&& visit) {
            for (const std::string_view line : plain)
                visit(line);
        },
        plain.endsWithLineBreak, keySequence);
}

std::string EncryptPlainText(std::string_view text, std::string_view keySequence)
{
    const bool endsWithLineBreak = EndsWithLineBreak(text);
    return EncryptLines([&](auto&& visit) { ForEachLine(text, visit); }, endsWithLineBreak, keySequence);
}

std::string DecryptPlainText(std::string_view fileBytes, std::string_view keySequence)
{
    const bool endsWithLineBreak = EndsWithLineBreak(fileBytes);
    std::string out;
    // Enough when the file's breaks are CR LF, as the system writes them: a
    // stored line holds at least 4 characters for every 3 bytes.
    out.reserve(CutAtZero(fileBytes).size());
    std::size_t index = 0;
    DecryptLines(fileBytes, keySequence, [&](std::string_view line) {
        if (index++ > 0)
            out += kLineBreak;
        out += line;
    });
    if (index > 0 && endsWithLineBreak)
        out += kLineBreak;
    return out;
}

}  // namespace zh
