#pragma once
// The memo's text for a document and back. Each stored line is one memo
// line, whatever bytes it decrypts to: a zero byte, CR or LF inside a line
// would end or split it, so they are shown as visible stand-ins and written
// back as the same bytes. Every other byte is its Windows-1252 character, so
// saving an unchanged document reproduces its file byte for byte.

#include "crypto/document.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <variant>

namespace zh {

inline constexpr char16_t kZeroByteStandIn = u'\u2400';  // ␀
inline constexpr char16_t kCrStandIn = u'\u240D';        // ␍
inline constexpr char16_t kLfStandIn = u'\u240A';        // ␊

// The lines joined by "\n", with a final "\n" where the document ends with a
// line break; filled into the memo in one call.
QString MemoTextFromDocument(const DocumentText& document);

// Appends the memo's characters for bytes of one line (a whole line or a
// piece of it), stand-ins included.
void AppendMemoLine(QString& text, std::string_view bytes);

// The most the memo shows. Its layout grows far faster than the text (10 MiB
// of empty lines took minutes and gigabytes, 100 MiB crashed it); within
// these limits a document appears in a few seconds.
inline constexpr std::size_t kMaxMemoLines = 100'000;
inline constexpr std::size_t kMaxMemoBytes = 8 * 1024 * 1024;
// The memo lays out every line it shows whole, at once, at about half a
// microsecond a byte, and a very long line costs more still: one of 5 MiB held
// the window for seconds and took 200 MiB. With lines no longer than this, a
// window full of them appears in about a third of a second.
inline constexpr std::size_t kMaxMemoLineBytes = 8 * 1024;

// The German message refusing to show a document beyond those limits, naming
// its file; none when the memo can show it.
std::optional<QString> TooLargeForMemo(const DocumentText& document, const QString& path);

// The largest stored document whose text can be within those limits: every
// line's Base64 (four characters for each three bytes begun) and its CR LF.
// A larger file is refused from its size alone, before it is read: reading
// and decrypting a file of a gigabyte took seconds and gigabytes only to be
// refused then.
inline constexpr std::size_t kMaxMemoStoredBytes =
    (kMaxMemoBytes + 2 * kMaxMemoLines) / 3 * 4 + 4 + 2 * kMaxMemoLines;

// The same message for a stored file of `storedBytes` beyond that; none within.
std::optional<QString> TooLargeStoredForMemo(qint64 storedBytes, const QString& path);

// A character the user typed that Windows-1252 cannot hold.
struct UnstorableCharacter {
    QString character;   // one code point (two UTF-16 units for a surrogate pair)
    qsizetype line = 0;  // 1-based
};

// Splits at "\n", U+2029 and U+2028 (the breaks a text document holds) and
// turns each line back into bytes.
std::variant<DocumentText, UnstorableCharacter> DocumentFromMemoText(QStringView text);

// The German message for a refused character.
QString UnstorableCharacterMessage(const UnstorableCharacter& refused);

}  // namespace zh
