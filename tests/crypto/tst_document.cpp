// The encrypted document format: the line model, the stored form of each
// line, round trips, wrong keys and damaged lines.

#include <QTest>

#include <random>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/document.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "crypto/text_lines.h"

using namespace zh;

namespace {

// The key text ends in the bytes 01 and fe. The second never occurs in UTF-8, so the tests only
// pass if key text is treated as plain bytes.
const std::string kKey = "Schlüsselfolge \x01\xfe";

// Keeps zero bytes, because the length goes along with the data.
std::string Bytes(const QByteArray& a)
{
    return a.toStdString();
}

DocumentText ToDocument(const QByteArrayList& list, bool endsWithLineBreak)
{
    DocumentText document;
    for (const QByteArray& l : list)
        document.appendLine(Bytes(l));
    document.endsWithLineBreak = endsWithLineBreak;
    return document;
}

// The stored lines of a document file, split at CR LF only.
std::vector<std::string> StoredLines(const std::string& file)
{
    // Only a CR LF pair separates lines, so a lone CR or LF would stay inside a line, where
    // plainTexts looks for it. A final break adds no empty line: a file "A", CR LF, "B", CR LF
    // gives two lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find("\r\n", start);
        // No further break: the rest of the file is the last line.
        if (end == std::string::npos) {
            lines.push_back(file.substr(start));
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The format as a line-by-line stream of text encryptions on one cipher.
std::string ReferenceFile(const DocumentText& plain)
{
    // A single cipher serves all lines and is not restarted between them, so each line continues
    // the chain of the one before. The breaks are written between the results and never go through
    // the cipher.
    TZH_rijndael cipher;
    cipher.SetKeyFromText(kKey, HashClass<TZH_sha1>);
    std::string file;
    for (std::size_t i = 0; i < plain.lineCount(); ++i) {
        if (i > 0)
            file += "\r\n";
        file += cipher.EncryptText(plain.line(i));
    }
    // An empty document gives an empty file, even if its flag were set.
    if (!plain.empty() && plain.endsWithLineBreak)
        file += "\r\n";
    return file;
}

}  // namespace

// The tests share only the constant key text; each builds its own documents.
class TestDocument : public QObject {
    Q_OBJECT

private slots:
    void plainTexts_data();
    void plainTexts();
    void splitLinesMatchesByteByByteReading();
    void linesKeepEveryByte();
    void linesSurviveGrowthCopyAndMove();
    void wipingTheFrontKeepsTheRest();
    void encryptionIsDeterministic();
    void wrongKeyGivesOtherBytesWithoutError();
    void damagedLineDisturbsAtMost16Bytes_data();
    void damagedLineDisturbsAtMost16Bytes();
};

void TestDocument::plainTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("endsWithLineBreak");

    QTest::newRow("empty") << QByteArray() << QByteArrayList{} << false;
    QTest::newRow("one line") << QByteArray("abc") << QByteArrayList{"abc"} << false;
    QTest::newRow("final CR LF") << QByteArray("abc\r\ndef\r\n") << QByteArrayList{"abc", "def"} << true;
    // A single break closes one empty line and does not open a second.
    QTest::newRow("only a break") << QByteArray("\r\n") << QByteArrayList{""} << true;
    QTest::newRow("empty lines inside")
        << QByteArray("a\r\n\r\n\r\nb\r\n") << QByteArrayList{"a", "", "", "b"} << true;
    QTest::newRow("LF only") << QByteArray("a\nb\n") << QByteArrayList{"a", "b"} << true;
    // A CR without LF is a break of its own, so three kinds of line end are accepted in plain
    // text.
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArrayList{"a", "b"} << false;
    // The first CR ends "a". The second belongs to the LF after it, and the two close one empty
    // line.
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb") << QByteArrayList{"a", "", "b"} << false;
    // The length 13 has to be given, because the constructor would otherwise stop at the zero
    // byte. "cd" was not yet closed by a break when the text ends, so the flag is false.
    QTest::newRow("zero byte ends the text")
        << QByteArray("ab\r\ncd\0ef\r\ngh", 13) << QByteArrayList{"ab", "cd"} << false;
    // Here the zero byte directly follows a break, so no line is open and the flag stays true.
    QTest::newRow("zero byte after a break") << QByteArray("ab\r\n\0cd", 7) << QByteArrayList{"ab"} << true;
    // The letter e is written as \x65, because a plain e after \xdf would be read as another hex
    // digit.
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("Gr\xfc\xdf\x65 \x80\r\n") << QByteArrayList{"Gr\xfc\xdf\x65 \x80"} << true;
    QByteArray manyLines;
    QByteArrayList manyLineList;
    // Every third line is empty: 1000 empty lines among 2000 short numbers.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray line = i % 3 == 0 ? QByteArray() : QByteArray::number(i);
        manyLines += line + "\n";
        manyLineList << line;
    }
    QTest::newRow("3000 short and empty lines") << manyLines << manyLineList << true;
    // The bytes run through 90 printable characters from "!" to "z", so none of them is a zero
    // byte or a break.
    QByteArray longLine(100000, '\0');
    for (int i = 0; i < longLine.size(); ++i)
        longLine[i] = char('!' + i % 90);
    QTest::newRow("100000-byte line") << longLine + "\r\nend" << QByteArrayList{longLine, "end"} << false;
}

void TestDocument::plainTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, endsWithLineBreak);
    const DocumentText expected = ToDocument(lines, endsWithLineBreak);

    const DocumentText split = SplitLines(Bytes(text));
    QCOMPARE(split, expected);

    // One Base64 line per plain line, CR LF between them and at the end
    // exactly where the text ended with a break.
    const std::string file = EncryptPlainText(Bytes(text), kKey);
    // Encrypting the whole text at once must give the same file as the line-by-line stream of
    // ReferenceFile.
    QCOMPARE(file, ReferenceFile(expected));
    QCOMPARE(EncryptDocument(expected, kKey), file);
    const std::vector<std::string> stored = StoredLines(file);
    QCOMPARE(stored.size(), expected.lineCount());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        QCOMPARE(stored[i].size(), Base64EncodedSize(expected.line(i).size()));
        QVERIFY(stored[i].find_first_of("\r\n") == std::string::npos);
    }
    // The size test comes first because size() - 2 would wrap round for an empty file and compare
    // would then throw.
    QCOMPARE(file.size() >= 2 && file.compare(file.size() - 2, 2, "\r\n") == 0,
             endsWithLineBreak && !file.empty());

    // Reading restores the lines and the line breaks, written as CR LF.
    QCOMPARE(DecryptDocument(file, kKey), expected);
    // The text comes back with CR LF whatever it had before: "a\nb\n" is read back as
    // "a\r\nb\r\n". That is why the comparison is with JoinLines and not with the input.
    QCOMPARE(DecryptPlainText(file, kKey), JoinLines(expected));
    QCOMPARE(SplitLines(JoinLines(expected)), expected);
}

// Lines are found several bytes at a time; compare with reading one byte
// after another on random texts full of breaks.
void TestDocument::splitLinesMatchesByteByByteReading()
{
    std::mt19937 rng(13);
    // Even rounds use only the first four characters, so about half the text is breaks and there
    // is no zero byte. Odd rounds use all eight and may end early at a zero.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', 'x', 'y', 'z'};
    for (int round = 0; round < 2000; ++round) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 200)(rng), '\0');
        for (char& c : text)
            c = alphabet[rng() % (round % 2 == 0 ? 4 : 8)];

        DocumentText expected;
        std::string line;
        // True while a line has characters but no break yet. It decides below whether the rest of
        // the text counts as a line.
        bool open = false;
        for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                expected.appendLine(line);
                line.clear();
                open = false;
                // Steps over the LF of a CR LF pair, which would otherwise be counted as a second
                // break and add an empty line.
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                line += text[i];
                open = true;
            }
        }
        if (open)
            expected.appendLine(line);
        // Without an open line the text ended in a break, unless there were no lines at all.
        expected.endsWithLineBreak = !open && !expected.empty();
        QCOMPARE(SplitLines(text), expected);
        // The count that sizes the lines beforehand, in its sweep of sixteen bytes at a time.
        QCOMPARE(lines::CountLines(text), expected.lineCount());
    }
}

void TestDocument::linesKeepEveryByte()
{
    // Built directly from lines and not by SplitLines, which would treat these zero bytes and
    // breaks as ends. In the file they are inside the Base64 text and cannot be taken for
    // separators.
    const DocumentText plain{{std::string("a\0b", 3), "\r", "\n", "x\r\ny", "", std::string(1, '\0')}, true};
    const std::string file = EncryptDocument(plain, kKey);
    QCOMPARE(StoredLines(file).size(), plain.lineCount());
    QCOMPARE(DecryptDocument(file, kKey), plain);
    // A zero byte in the file ends it: the document stops there.
    const std::string cut = file.substr(0, file.find("\r\n") + 2) + '\0' + file.substr(file.find("\r\n") + 2);
    // The zero byte was put in right after the first CR LF. So the first line remains along with
    // its break, and nothing after it is read.
    QCOMPARE(DecryptDocument(cut, kKey), (DocumentText{{plain.line(0)}, true}));
}

// The lines share one buffer: growing it, copying and moving the text keep
// every line where it was.
void TestDocument::linesSurviveGrowthCopyAndMove()
{
    DocumentText text;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 500; ++i) {
        // The lengths run from 0 to 36 and the letter changes from line to line, so a line read
        // from the wrong place would be noticed.
        expected.push_back(std::string(i % 37, char('a' + i % 26)));
        text.appendLine(expected.back());
    }
    // A failing QCOMPARE leaves only this lambda; the test function itself goes on.
    const auto check = [&](const DocumentText& t) {
        QCOMPARE(t.lineCount(), expected.size());
        std::size_t i = 0;
        for (const std::string_view line : t)
            QCOMPARE(line, std::string_view(expected[i++]));
    };
    check(text);
    DocumentText copy = text;
    check(copy);
    QCOMPARE(copy, text);
    DocumentText moved = std::move(copy);
    check(moved);
    // A document that was moved from must be empty in its lines and in its bytes, and the next
    // step shows that it can be assigned to again.
    QVERIFY(copy.empty() && copy.bytes().empty());
    copy = moved;
    check(copy);
    moved.clear();
    QVERIFY(moved.empty() && moved.bytes().empty());
    QVERIFY(moved != text);
}

// A reader gives back the lines it is done with, in steps that end anywhere
// in a page: the lines before read as zero bytes of their own lengths, the
// rest keep every byte, and the text grows on as before.
void TestDocument::wipingTheFrontKeepsTheRest()
{
    DocumentText text;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 3000; ++i) {
        // Lines have 1 to 61 bytes and contain only letters. None is empty, so a wiped line always
        // differs from what it held.
        expected.push_back(std::string(1 + i % 61, char('A' + i % 26)));
        text.appendLine(expected.back());
    }
    // The steps work on one document and go forward: 0 wipes nothing, 2999 leaves only the last
    // line.
    for (const std::size_t firstKept :
         {std::size_t(0), std::size_t(7), std::size_t(400), std::size_t(2999)}) {
        text.wipeBytesBefore(text.lineStart(firstKept));
        // A position before the one already reached must neither fail nor bring anything back.
        text.wipeBytesBefore(0);  // nothing to give back twice
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(text.line(i), i < firstKept ? std::string(expected[i].size(), '\0') : expected[i]);
    }
    // Appending after the wipe must not disturb the last line that was kept, even though the front
    // is gone.
    text.appendLine("danach");
    QCOMPARE(text.line(expected.size()), std::string_view("danach"));
    QCOMPARE(text.line(expected.size() - 1), std::string_view(expected.back()));
    // A position beyond the end counts as the end: the six letters of the last line become six
    // zero bytes.
    text.wipeBytesBefore(text.bytes().size() + 10);
    QCOMPARE(text.line(expected.size()), std::string_view("\0\0\0\0\0\0", 6));
}

void TestDocument::encryptionIsDeterministic()
{
    const std::string text = "Gleicher Anfang\r\nerstes Dokument\r\n";
    const std::string file = EncryptPlainText(text, kKey);
    QCOMPARE(EncryptPlainText(text, kKey), file);
    // Saving an unchanged document reproduces the file byte for byte.
    QCOMPARE(EncryptDocument(DecryptDocument(file, kKey), kKey), file);
    // The stream starts from the key alone and each line depends only on what came before it. So
    // the equal first lines give equal stored lines, and the files part at the second.
    const std::string other = EncryptPlainText("Gleicher Anfang\r\nzweites Dokument", kKey);
    QCOMPARE(StoredLines(other)[0], StoredLines(file)[0]);
    QVERIFY(StoredLines(other)[1] != StoredLines(file)[1]);
}

void TestDocument::wrongKeyGivesOtherBytesWithoutError()
{
    const DocumentText plain = SplitLines("erste Zeile\r\n\r\ndritte Zeile\r\n");
    const std::string file = EncryptDocument(plain, kKey);
    const DocumentText read = DecryptDocument(file, "eine andere Schlüsselfolge");
    // Line count and line lengths survive a wrong key, since the breaks are not encrypted and
    // every cipher byte gives one plain byte. Nothing in the format reports that the key was
    // wrong.
    QCOMPARE(read.lineCount(), plain.lineCount());
    QCOMPARE(read.endsWithLineBreak, true);
    for (std::size_t i = 0; i < plain.lineCount(); ++i) {
        QCOMPARE(read.line(i).size(), plain.line(i).size());
        // An empty line has no bytes that could differ.
        if (!plain.line(i).empty())
            QVERIFY(read.line(i) != plain.line(i));
    }
}

void TestDocument::damagedLineDisturbsAtMost16Bytes_data()
{
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QByteArray>("damage");  // empty: the stored line cut short by 3 characters
    QTest::newRow("plain text, long lines") << 40 << QByteArray("Hallo Welt, hier stand Klartext!");
    // With lines of 3 bytes the disturbance runs over several lines: 16 bytes are the five lines
    // after the damaged one and the first byte of the sixth.
    QTest::newRow("plain text, short lines") << 3 << QByteArray("Hallo Welt");
    // 40 bytes are stored as 56 Base64 characters, of which 53 are left; in the next row 5 bytes
    // make 8 characters, of which 5 are left.
    QTest::newRow("cut short, long lines") << 40 << QByteArray();
    QTest::newRow("cut short, short lines") << 5 << QByteArray();
}

void TestDocument::damagedLineDisturbsAtMost16Bytes()
{
    QFETCH(int, lineLength);
    QFETCH(QByteArray, damage);
    DocumentText plain;
    // 20 lines leave 17 after the damaged one, which is at least 51 bytes even with the shortest
    // lines and so more than the 16 that may change.
    for (int i = 0; i < 20; ++i) {
        std::string line(std::size_t(lineLength), '\0');
        for (int j = 0; j < lineLength; ++j)
            line[std::size_t(j)] = char('a' + (i * 7 + j) % 26);
        plain.appendLine(line);
    }
    std::vector<std::string> stored = StoredLines(EncryptDocument(plain, kKey));
    const std::size_t damaged = 2;
    stored[damaged] =
        damage.isEmpty() ? stored[damaged].substr(0, stored[damaged].size() - 3) : Bytes(damage);
    std::string file;
    for (std::size_t i = 0; i < stored.size(); ++i)
        file += (i > 0 ? "\r\n" : "") + stored[i];

    const DocumentText read = DecryptDocument(file, kKey);
    QCOMPARE(read.lineCount(), plain.lineCount());
    // The chain only carries forward, so the lines before the damage read as they were.
    for (std::size_t i = 0; i < damaged; ++i)
        QCOMPARE(read.line(i), plain.line(i));
    // The lines after the damage are joined, because the reach of the damage is counted in bytes
    // and not in lines. The damaged line itself is left out of the comparison.
    std::string expectedStream, readStream;
    for (std::size_t i = damaged + 1; i < plain.lineCount(); ++i) {
        expectedStream += plain.line(i);
        readStream += read.line(i);
    }
    // The later lines keep their lengths, so the two streams can be compared position by position.
    QCOMPARE(readStream.size(), expectedStream.size());
    QVERIFY(readStream.substr(0, 16) != expectedStream.substr(0, 16));
    // Once 16 intact cipher bytes have been read they fill the whole chain, and nothing of the
    // damaged line is left in it. From there on every byte must be right again.
    QCOMPARE(readStream.substr(16), expectedStream.substr(16));
}

QTEST_APPLESS_MAIN(TestDocument)
#include "tst_document.moc"
