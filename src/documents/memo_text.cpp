#include "documents/memo_text.h"

#include "platform/cp1252.h"

#include <QDir>
#include <QList>

#include <algorithm>

namespace zh {

namespace {

// A CR is not a break here: one found in the text stays inside its line.
bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

}  // namespace

void AppendMemoLine(QString& text, std::string_view bytes)
{
    // Only the characters appended now are scanned, because `text` already holds the "\n"
    // separators of earlier lines, which must stay real breaks.
    const qsizetype start = text.size();
    text += DecodeCp1252(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    for (qsizetype k = start; k < text.size(); ++k) {
        const char16_t c = text.at(k).unicode();
        if (c == u'\0')
            text[k] = QChar(kZeroByteStandIn);
        else if (c == u'\r')
            text[k] = QChar(kCrStandIn);
        else if (c == u'\n')
            text[k] = QChar(kLfStandIn);
    }
}

QString MemoTextFromDocument(const DocumentText& document)
{
    QString text;
    // One character for each byte and one break for each line, enough even with the final break.
    text.reserve(qsizetype(document.bytes().size() + document.lineCount()));
    for (std::size_t i = 0; i < document.lineCount(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        AppendMemoLine(text, document.line(i));
    }
    // A document without lines must stay empty text: a lone "\n" would come back as one empty
    // line.
    if (document.endsWithLineBreak && !document.empty())
        text += QLatin1Char('\n');
    return text;
}

std::variant<DocumentText, UnstorableCharacter> DocumentFromMemoText(QStringView text)
{
    DocumentText document;
    QString line;
    qsizetype start = 0;
    // Runs one position past the last character, so that a last line without a break is stored
    // too: "a\n\nb" gives "a", "" and "b".
    for (qsizetype end = 0;; ++end) {
        const bool atEnd = end == text.size();
        if (!atEnd && !IsLineBreak(text.at(end)))
            continue;
        if (atEnd && start == end) {
            // A text that ends with a line break has no empty last line.
            document.endsWithLineBreak = !document.empty();
            break;
        }
        line = text.mid(start, end - start).toString();
        for (QChar& c : line) {
            if (c == QChar(kZeroByteStandIn))
                c = QChar(u'\0');
            else if (c == QChar(kCrStandIn))
                c = QLatin1Char('\r');
            else if (c == QChar(kLfStandIn))
                c = QLatin1Char('\n');
        }
        // The refused line is not yet appended, hence the + 1: with two lines stored, the third is
        // named.
        Cp1252Encoding encoded = EncodeCp1252(line);
        if (!encoded.ok())
            return UnstorableCharacter{QString::fromUcs4(&encoded.badCharacter, 1),
                                       qsizetype(document.lineCount()) + 1};
        document.appendLine(std::string_view(encoded.bytes.constData(), std::size_t(encoded.bytes.size())));
        if (atEnd)
            break;
        start = end + 1;
    }
    return document;
}

namespace {

QString TooLargeMessage(const QString& path, std::size_t count, const char* unit, std::size_t most)
{
    return QStringLiteral("Datei %1 ist zu groß für die Anzeige (%2 %3, höchstens %4)")
        .arg(QDir::toNativeSeparators(path))
        .arg(count)
        .arg(QLatin1String(unit))
        .arg(most);
}

}  // namespace

std::optional<QString> TooLargeStoredForMemo(qint64 storedBytes, const QString& path)
{
    if (storedBytes <= qint64(kMaxMemoStoredBytes))
        return std::nullopt;
    return TooLargeMessage(path, std::size_t(storedBytes), "Bytes gespeichert", kMaxMemoStoredBytes);
}

std::optional<QString> TooLargeForMemo(const DocumentText& document, const QString& path)
{
    const auto message = [&](std::size_t count, const char* unit, std::size_t most) {
        return TooLargeMessage(path, count, unit, most);
    };
    // The line count is tested first, which also bounds the loop below. All three limits are
    // inclusive: a line of 8192 bytes passes, one of 8193 is refused.
    if (document.lineCount() > kMaxMemoLines)
        return message(document.lineCount(), "Zeilen", kMaxMemoLines);
    if (document.bytes().size() > kMaxMemoBytes)
        return message(document.bytes().size(), "Bytes", kMaxMemoBytes);
    std::size_t longest = 0;
    for (std::size_t i = 0; i < document.lineCount(); ++i)
        longest = std::max(longest, document.lineEnd(i) - document.lineStart(i));
    if (longest > kMaxMemoLineBytes)
        return message(longest, "Bytes in einer Zeile", kMaxMemoLineBytes);
    return std::nullopt;
}

QString UnstorableCharacterMessage(const UnstorableCharacter& refused)
{
    // toUcs4 joins a surrogate pair into one code point, and value(0) yields 0 for an empty string
    // instead of reading outside the list.
    return Cp1252RefusalMessage(refused.character.toUcs4().value(0),
                                QStringLiteral("Zeile %1").arg(refused.line));
}

}  // namespace zh
