#include "documents/document_rekey.h"

#include "crypto/base64.h"
#include "crypto/rijndael.h"
#include "crypto/secure_wipe.h"
#include "crypto/sha1.h"

#include <array>
#include <vector>

namespace zh {
namespace {

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    const std::size_t at = kBase64Alphabet.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

// Exactly what EncodeBase64Text gives for some bytes: whole groups, the
// alphabet, "=" only at the end of the last group, and no bits set that the
// padding drops. Only such a line decodes back to the same text.
bool IsCanonicalBase64(std::string_view line)
{
    if (line.size() % 4 != 0)
        return false;
    std::size_t padding = 0;
    if (!line.empty() && line.back() == '=')
        padding = line[line.size() - 2] == '=' ? 2 : 1;
    const std::size_t data = line.size() - padding;
    for (std::size_t i = 0; i < data; ++i) {
        if (Base64Value(line[i]) < 0)
            return false;
    }
    if (padding == 0)
        return true;
    const int last = Base64Value(line[data - 1]);
    return padding == 2 ? (last & 0x0F) == 0 : (last & 0x03) == 0;
}

// A byte that Windows-1252 text as the memo holds it within a line can have.
bool IsTextByte(unsigned char byte)
{
    if (byte == '\t')
        return true;
    if (byte < 0x20 || byte == 0x7F)
        return false;
    return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

struct KeyedCipher {
    TZH_rijndael cipher;
    explicit KeyedCipher(std::string_view keySequence) { cipher.SetKeyFromText<TZH_sha1>(keySequence); }
    ~KeyedCipher() { cipher.Wipe(); }
};

// Calls line(stored) for every stored line and breakAt(bytes) for the break
// after it (CR LF, CR or LF, as they stand), in order. False at a zero byte.
template <class Line, class Break>
bool ForEachStoredLine(std::string_view file, Line&& line, Break&& breakAt)
{
    if (file.find('\0') != std::string_view::npos)
        return false;
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t end = std::min(file.find_first_of("\r\n", at), file.size());
        if (!line(file.substr(at, end - at)))
            return false;
        if (end == file.size())
            break;
        const std::size_t breakSize = file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n' ? 2 : 1;
        breakAt(file.substr(end, breakSize));
        at = end + breakSize;
    }
    return true;
}

enum class LineCheck {
    Text,
    NotBase64,
    NotText
};

// Decodes and decrypts one stored line into `plain`, and tests it; counts
// the bytes that are no text into `nonText`.
LineCheck DecryptCheckedLine(TZH_rijndael& cipher, std::string_view stored, std::vector<unsigned char>& plain,
                             std::size_t& nonText)
{
    if (!IsCanonicalBase64(stored))
        return LineCheck::NotBase64;
    plain.resize(stored.size() / 4 * 3);
    plain.resize(DecodeBase64Bytes(stored.data(), plain.data(), stored.size()));
    cipher.DecryptCfb8(plain.data(), plain.data(), plain.size());
    const std::size_t before = nonText;
    for (const unsigned char byte : plain)
        nonText += IsTextByte(byte) ? 0 : 1;
    return nonText == before ? LineCheck::Text : LineCheck::NotText;
}

struct WipedBytes {
    std::vector<unsigned char> bytes;
    ~WipedBytes() { SecureWipe(bytes.data(), bytes.capacity()); }
};

}  // namespace

DocumentCheck CheckDocumentReadable(std::string_view fileBytes, std::string_view keySequence)
{
    KeyedCipher old(keySequence);
    WipedBytes plain;
    DocumentCheck check;
    check.wellFormed = ForEachStoredLine(
        fileBytes,
        [&](std::string_view stored) {
            if (DecryptCheckedLine(old.cipher, stored, plain.bytes, check.nonTextBytes) == LineCheck::NotBase64)
                return false;
            check.plainBytes += plain.bytes.size();
            return true;
        },
        [](std::string_view) {});
    check.readable = check.wellFormed && check.nonTextBytes == 0;
    return check;
}

std::optional<std::string> ReencryptDocument(std::string_view fileBytes, std::string_view oldKey,
                                             std::string_view newKey)
{
    KeyedCipher old(oldKey);
    KeyedCipher renewed(newKey);
    WipedBytes plain;
    std::string out;
    out.reserve(fileBytes.size());
    const bool readable = ForEachStoredLine(
        fileBytes,
        [&](std::string_view stored) {
            std::size_t nonText = 0;
            if (DecryptCheckedLine(old.cipher, stored, plain.bytes, nonText) != LineCheck::Text)
                return false;
            renewed.cipher.EncryptCfb8(plain.bytes.data(), plain.bytes.data(), plain.bytes.size());
            const std::size_t at = out.size();
            out.resize(at + Base64EncodedSize(plain.bytes.size()));
            EncodeBase64Bytes(plain.bytes.data(), out.data() + at, plain.bytes.size());
            return true;
        },
        [&](std::string_view lineBreak) { out += lineBreak; });
    if (!readable)
        return std::nullopt;
    return out;
}

}  // namespace zh
