// The document format. Input: one byte n, then n bytes of key sequence, then
// the rest, which is read both as a stored document and as a plain text.
// Decrypting any bytes must not fail; encrypting a plain text and decrypting
// the result must give the text's lines back.

#include "crypto/document.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zh;
    if (size == 0)
        return 0;
    const std::size_t keyLength = std::min<std::size_t>(data[0], size - 1);
    const std::string_view key(reinterpret_cast<const char*>(data + 1), keyLength);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

    // Any bytes are a readable document; the two readers agree.
    const DocumentText decrypted = DecryptDocument(rest, key);
    fuzz::Check(decrypted.lineCount() == SplitLines(rest).lineCount(), "one plain line per stored line");
    fuzz::Check(DecryptPlainText(rest, key) == JoinLines(decrypted),
                "DecryptPlainText == JoinLines(DecryptDocument)");

    // The round trip, on the line model: CR LF, lone CR and lone LF all come
    // back as CR LF, and the text ends at a zero byte.
    const DocumentText plain = SplitLines(rest);
    const std::string stored = EncryptPlainText(rest, key);
    fuzz::Check(stored == EncryptDocument(plain, key), "EncryptPlainText == EncryptDocument(SplitLines)");
    fuzz::Check(DecryptDocument(stored, key) == plain, "decrypt(encrypt(text)) gives the text's lines");
    fuzz::Check(DecryptPlainText(stored, key) == JoinLines(plain), "decrypt(encrypt(text)) gives the text");
    fuzz::Check(
        stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n") ==
            std::string::npos,
        "stored text holds Base64 and line breaks only");
    return 0;
}
