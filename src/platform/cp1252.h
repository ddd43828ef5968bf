#pragma once
// Windows-1252, the 8-bit code page of everything the program stores. Every
// byte maps to one Unicode character and back; the five bytes the code page
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same number, so no byte is ever lost.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zh {

QString DecodeCp1252(QByteArrayView bytes);

struct Cp1252Encoding {
    QByteArray bytes;            // empty when a character could not be encoded
    qsizetype badPosition = -1;  // index into the text of the first character that failed
    char32_t badCharacter = 0;   // that character (a whole code point for a surrogate pair)

    bool ok() const { return badPosition < 0; }
};

// Refuses a text with a character that Windows-1252 cannot hold instead of
// replacing it: the caller reports the character to the user.
Cp1252Encoding EncodeCp1252(QStringView text);

// The one refusal of a character that Windows-1252 cannot hold, for every
// window and the command line. `where` follows "in": "\"Beschreibung\"",
// "Zeile 3", "Zeile 3 der Datei a.txt". The code point is named too, since
// the refused character may be invisible.
QString Cp1252RefusalMessage(char32_t character, const QString& where);

}  // namespace zh
