/*
 * Converts between Windows-1252 bytes and UTF-16 text, and words the refusal of a character that
 * does not fit. Decoding looks each byte up in a table built at compile time. Encoding copies the
 * ranges where byte and character agree, searches the 32 exceptions for the rest and stops at the
 * first character found in neither.
 */
#include "platform/cp1252.h"

#include <array>

namespace zh {
namespace {

// 0x80 to 0x9F; every other byte is the Unicode character of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<char16_t, 256> MakeDecodeTable()
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<char16_t>(b);
    for (int i = 0; i < 32; ++i)
        table[0x80 + i] = kHighControls[i];
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

// The byte for a character outside the identity ranges, or -1.
int EncodeSpecial(char16_t c)
{
    // U+20AC at index 0 gives byte 0x80, while U+0080 itself is not in the table and gives -1.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return 0x80 + i;
    return -1;
}

}  // namespace

QString DecodeCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    // Plain char may be signed, and byte 0x80 would then index the table at -128.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(kDecode[in[i]]);
    return text;
}

Cp1252Encoding EncodeCp1252(QStringView text)
{
    Cp1252Encoding result;
    result.bytes = QByteArray(text.size(), Qt::Uninitialized);
    char* out = result.bytes.data();
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[i] = static_cast<char>(c);
            continue;
        }
        const int special = EncodeSpecial(c);
        if (special >= 0) {
            out[i] = static_cast<char>(special);
            continue;
        }
        result.badPosition = i;
        result.badCharacter = c;
        // A pair such as D83D DE00 is reported as U+1F600; a lone surrogate keeps its own value.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(in[i + 1]))
            result.badCharacter = QChar::surrogateToUcs4(c, in[i + 1]);
        // Drops the partial result, whose tail was never initialized.
        result.bytes.clear();
        break;
    }
    return result;
}

QString Cp1252RefusalMessage(char32_t character, const QString& where)
{
    // Padded to at least four digits: 0x142 gives "U+0142", 0x1F600 stays at five.
    const QString code = QStringLiteral("U+") +
        QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    // A line or paragraph separator, a control character: shown as such it would break the message.
    const QChar::Category category = QChar::category(character);
    const bool printable = QChar::isPrint(character) && category != QChar::Separator_Line &&
        category != QChar::Separator_Paragraph;
    const QString shown = printable
        ? QStringLiteral("\"%1\" (%2)").arg(QString::fromUcs4(&character, 1), code)
        : code;
    // Both values go in with one call, so a "%1" inside them is not replaced again.
    return QStringLiteral("Das Zeichen %1 in %2 kann nicht gespeichert werden, da es im "
                          "Zeichensatz Windows-1252 fehlt!")
        .arg(shown, where);
}

}  // namespace zh
