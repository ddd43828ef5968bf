// Plain text files as an import reads them: one rule of lines for both
// encodings, and when the encoding cannot be told from the bytes.

#include "documents/document_files.h"
#include "platform/file_error.h"

#include <QTest>

using namespace zh;

// QTest keeps column values in QVariant, which finds DocumentText by its meta type; addColumn and
// QFETCH below depend on that.
Q_DECLARE_METATYPE(zh::DocumentText)

class PlainTextTest : public QObject {
    Q_OBJECT

private slots:
    void linesAlikeInBothEncodings_data();
    void linesAlikeInBothEncodings();
    void utf8Refusals_data();
    void utf8Refusals();
    void ambiguity_data();
    void ambiguity();
};

void PlainTextTest::linesAlikeInBothEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DocumentText>("lines");
    // CR LF counts as one break, so these bytes give four lines and not five; "d" has no break
    // after it, hence false.
    QTest::newRow("CR LF, CR and LF")
        << QByteArray("a\r\nb\rc\nd") << DocumentText{{"a", "b", "c", "d"}, false};
    // The break belongs to "a": the result is one line and true, not a second, empty line.
    QTest::newRow("final line break") << QByteArray("a\n") << DocumentText{{"a"}, true};
    QTest::newRow("empty") << QByteArray() << DocumentText{};
    // The length 6 takes in the zero byte, where the constructor would otherwise stop. Reading
    // ends there, so "c" is dropped and "b" is a last line without a break.
    QTest::newRow("ends at a zero byte") << QByteArray("a\nb\0c\n", 6) << DocumentText{{"a", "b"}, false};
}

void PlainTextTest::linesAlikeInBothEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DocumentText, lines);
    QCOMPARE(PlainTextLines(bytes, PlainTextEncoding::Windows1252, QStringLiteral("p.txt")), lines);
    QCOMPARE(PlainTextLines(bytes, PlainTextEncoding::Utf8, QStringLiteral("p.txt")), lines);
}

// Literals are split where a hex digit follows an escape: \xdf with "e" behind it would be read as
// one longer number.
void PlainTextTest::utf8Refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not UTF-8") << QByteArray("gr\xfc\xdf"
                                             "e")
                               << "Die Datei p.txt ist kein UTF-8-Text";
    // U+2028 ends no line, in neither encoding: it is a character Windows-1252 lacks.
    QTest::newRow("line separator")
        << QByteArray("eins\n"
                      "zwei\xe2\x80\xa8"
                      "drei")
        << QStringLiteral("Das Zeichen U+2028 in Zeile 2 der Datei p.txt kann nicht "
                          "gespeichert werden, da es im Zeichensatz Windows-1252 fehlt!");
}

void PlainTextTest::utf8Refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        PlainTextLines(bytes, PlainTextEncoding::Utf8, QStringLiteral("p.txt"));
        QFAIL("not refused");
    } catch (const FileError& error) {
        QCOMPARE(error.text(), message);
    }
}

void PlainTextTest::ambiguity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");  // 0: only Windows-1252 is possible, nothing is asked
    QTest::addColumn<QString>("asUtf8");
    QTest::addColumn<QString>("asWindows1252");
    QTest::newRow("ASCII only") << QByteArray("Passwort: x9\n") << 0 << QString() << QString();
    QTest::newRow("not UTF-8") << QByteArray("a\nPasswort: \xfcx9\n") << 0 << QString() << QString();
    // C3 BC would be "ü" in UTF-8, but the bytes lie behind the zero byte that ends the text.
    QTest::newRow("non-ASCII only after a zero byte")
        << QByteArray("a\0\xc3\xbc", 4) << 0 << QString() << QString();
    QTest::newRow("reads either way")
        << QByteArray("eins\r\nzwei\r\nPasswort: \xc3\xbcx9\r\nvier \xc3\xa4\n") << 3
        << QStringLiteral("Passwort: üx9") << QStringLiteral("Passwort: Ã¼x9");
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfhallo\n") << 1 << QStringLiteral("hallo")
                                     << QStringLiteral("ï»¿hallo");
}

void PlainTextTest::ambiguity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, asUtf8);
    QFETCH(QString, asWindows1252);
    const std::optional<EncodingDifference> difference = EncodingAmbiguity(bytes);
    // A line of 0 stands for no value, and such a row returns before the optional is dereferenced.
    QCOMPARE(difference.has_value(), line != 0);
    if (!difference)
        return;
    QCOMPARE(difference->line, line);
    QCOMPARE(difference->asUtf8, asUtf8);
    QCOMPARE(difference->asWindows1252, asWindows1252);
}

QTEST_GUILESS_MAIN(PlainTextTest)
#include "tst_plain_text.moc"
