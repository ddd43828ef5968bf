// The Windows-1252 codec: every byte round-trips, and a character the code
// page cannot hold is reported, never replaced.

#include "platform/cp1252.h"

#include <QtTest>

using namespace zh;

// Runs the codec in both directions, bytes to text and text to bytes, and checks the wording of a
// refusal. Qt Test calls each slot ending in _data first, then runs the slot of the same name once
// for each row it filled. Row tests pin single characters, while two loops over the whole range
// rule out gaps and extra mappings.
class Cp1252Test : public QObject {
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void refusalShowsUnprintableCharactersByCode_data();
    void refusalShowsUnprintableCharactersByCode();
    void decodesTheWindowsCharacters_data();
    void decodesTheWindowsCharacters();
    void refusesWhatItCannotHold_data();
    void refusesWhatItCannotHold();
    void exactly256CharactersEncode();
};

void Cp1252Test::everyByteRoundTrips()
{
    QByteArray all(256, Qt::Uninitialized);
    // An int counter is needed: a char-sized one would wrap before 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = DecodeCp1252(all);
    // One UTF-16 unit for each byte, so an index into the text is also the index of its byte.
    QCOMPARE(text.size(), 256);
    const Cp1252Encoding back = EncodeCp1252(text);
    QVERIFY(back.ok());
    QCOMPARE(back.bytes, all);
}

void Cp1252Test::decodesTheWindowsCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");

    QTest::newRow("euro") << 0x80 << 0x20AC;
    // The code page leaves five bytes unassigned. They decode to the control character of the same
    // number, 0x81 to U+0081, or the round trip would lose them.
    QTest::newRow("unassigned 81") << 0x81 << 0x0081;
    QTest::newRow("unassigned 8D") << 0x8D << 0x008D;
    QTest::newRow("unassigned 8F") << 0x8F << 0x008F;
    QTest::newRow("unassigned 90") << 0x90 << 0x0090;
    QTest::newRow("unassigned 9D") << 0x9D << 0x009D;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("a umlaut") << 0xE4 << 0x00E4;
    QTest::newRow("sharp s") << 0xDF << 0x00DF;
    QTest::newRow("NUL") << 0x00 << 0x0000;
}

void Cp1252Test::decodesTheWindowsCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    // Where char is signed, 0x80 becomes -128 here, so the codec must not use the raw char as a
    // table index.
    const char c = char(byte);
    QCOMPARE(DecodeCp1252(QByteArrayView(&c, 1)), QString(QChar(unicode)));
}

void Cp1252Test::refusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<uint>("character");

    // Byte 0x80 already decodes to U+20AC. Accepting U+0080 as well would turn it into a euro sign
    // on the way back.
    QTest::newRow("C1 control that Windows maps to the euro")
        << QStringView(u"ab\u0080").toString() << qsizetype(2) << 0x80u;
    // Positions are x 0, U+20AD 1, y 2, U+0101 3; the search ends at 1.
    QTest::newRow("first of two") << QStringView(u"x\u20ADy\u0101").toString() << qsizetype(1) << 0x20ADu;
    QTest::newRow("surrogate pair as one code point")
        << QStringView(u"a\U0001F600").toString() << qsizetype(1) << 0x1F600u;
    QTest::newRow("lone surrogate") << QStringView(u"a\xD800").toString() << qsizetype(1) << 0xD800u;
    QTest::newRow("Polish l") << QStringView(u"\u0142").toString() << qsizetype(0) << 0x142u;
}

void Cp1252Test::refusesWhatItCannotHold()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, position);
    QFETCH(uint, character);

    const Cp1252Encoding result = EncodeCp1252(text);
    QVERIFY(!result.ok());
    QCOMPARE(result.badPosition, position);
    QCOMPARE(uint(result.badCharacter), character);
    QVERIFY(result.bytes.isEmpty());
}

void Cp1252Test::exactly256CharactersEncode()
{
    int encodable = 0;
    // The counter is wider than char16_t, which would wrap after 0xFFFF and loop forever.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const QChar ch(static_cast<char16_t>(c));
        if (EncodeCp1252(QStringView(&ch, 1)).ok())
            ++encodable;
    }
    // The round trip already proves 256 different characters encodable, so this total leaves no
    // room for a lookalike being quietly accepted.
    QCOMPARE(encodable, 256);
}

void Cp1252Test::refusalShowsUnprintableCharactersByCode_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<QString>("shown");
    QTest::newRow("printable") << 0x3A9u << QStringLiteral("\"\u03A9\" (U+03A9)");
    QTest::newRow("beyond the BMP") << 0x1F511u << QStringLiteral("\"\U0001F511\" (U+1F511)");
    // From here on the character would be invisible or break the line of the message, so its code
    // stands alone without quotes.
    QTest::newRow("line separator") << 0x2028u << QStringLiteral("U+2028");
    QTest::newRow("paragraph separator") << 0x2029u << QStringLiteral("U+2029");
    QTest::newRow("zero-width joiner") << 0x200Du << QStringLiteral("U+200D");
}

void Cp1252Test::refusalShowsUnprintableCharactersByCode()
{
    QFETCH(uint, character);
    QFETCH(QString, shown);
    const QString message = Cp1252RefusalMessage(char32_t(character), QStringLiteral("Zeile 3"));
    QCOMPARE(message,
             QStringLiteral("Das Zeichen %1 in Zeile 3 kann nicht gespeichert werden, da es im "
                            "Zeichensatz Windows-1252 fehlt!")
                 .arg(shown));
}

QTEST_GUILESS_MAIN(Cp1252Test)
#include "tst_cp1252.moc"
