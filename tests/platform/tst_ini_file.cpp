// The INI layer: lookups by name without regard to case, value and integer
// reading, and edits that leave every other line of the file as it was.

#include "platform/file_error.h"
#include "platform/ini_file.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace zh;
using namespace zh::test;

namespace {
// Drives IniFile through its whole cycle: load() reads a file up to a size limit, lookups and
// edits work on the loaded lines, and save() writes them back. Most tests put exact bytes on disk
// with fixture(), edit, save and compare the complete file, so a stray change to any line shows. A
// missing file and an unreadable one both load as empty; they differ only at save(), which creates
// the first and refuses the second. kMissing asks fixture() for no file at all, while empty
// content makes an empty file.
const QByteArray kMissing = "<missing>";
}

// One object serves all slots and rows, so files in dir_ outlive the row that made them. Each test
// that reuses a path has to clear it first.
class IniFileTest : public QObject {
    Q_OBJECT

private slots:
    void readsString_data();
    void readsString();
    void readsInteger_data();
    void readsInteger();
    void missingFileReadsEmptyAndIsCreatedOnSave();
    void unreadableFileIsNeverOverwritten_data();
    void unreadableFileIsNeverOverwritten();
    void edits_data();
    void edits();
    void severalEditsAfterOneLoad();
    void editsInLargeFiles();
    void refusesTextThatWouldBreakTheFile();

private:
    // Leaves exactly the given content at a fixed path and returns that path. Each call replaces
    // the file of the one before, so a test can hold only one fixture at a time.
    QString fixture(const QByteArray& content)
    {
        const QString path = dir_.filePath("test.ini");
        // Removed before the check for kMissing, or the file of an earlier row would still be
        // there. The result is ignored because the first call finds nothing to remove.
        QFile::remove(path);
        if (content != kMissing)
            WriteBytes(path, content);
        return path;
    }

    QTemporaryDir dir_;
};

void IniFileTest::readsString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    // One file for most rows, mixing CRLF and LF line ends. Section A comes back as [a] near the
    // end, and key 1b stands twice in different case.
    const QByteArray file = "Lost=before any section\r\n"
                            "[Config]\r\n"
                            "Width=200\r\n"
                            "[A]\r\n"
                            "Root = Banken  \r\n"
                            "0b=\r\n"
                            "0d=a=b=c\r\n"
                            ";1b=comment\r\n"
                            "1b=first\n"
                            "1B=second\n"
                            "\xC4nderung=umlaut\n"
                            "[B]\n"
                            "Root=Internet\n"
                            "[a]\n"
                            "2b=in the second [A]\n";
    QTest::newRow("blanks around key and value")
        << file << QByteArray("A") << QByteArray("Root") << QByteArray("Banken");
    QTest::newRow("section and key without case")
        << file << QByteArray("a") << QByteArray("ROOT") << QByteArray("Banken");
    // "0b=" is a key that exists with an empty value: the lookup returns the empty value and
    // hasKey() is true.
    QTest::newRow("empty value is not the default")
        << file << QByteArray("A") << QByteArray("0b") << QByteArray("");
    QTest::newRow("missing key gives default")
        << file << QByteArray("A") << QByteArray("5b") << QByteArray("<default>");
    QTest::newRow("missing section gives default")
        << file << QByteArray("Q") << QByteArray("Root") << QByteArray("<default>");
    // The line is split at its first "=", so everything after it, further signs included, belongs
    // to the value.
    QTest::newRow("value holds =") << file << QByteArray("A") << QByteArray("0d") << QByteArray("a=b=c");
    QTest::newRow("comment is no key")
        << file << QByteArray("A") << QByteArray(";1b") << QByteArray("<default>");
    QTest::newRow("first of two equal keys")
        << file << QByteArray("A") << QByteArray("1b") << QByteArray("first");
    // The file holds byte C4 and the lookup asks for E4, capital and small a umlaut in
    // Windows-1252. Folding only A to Z would miss it.
    QTest::newRow("umlaut without case")
        << file << QByteArray("A") << QByteArray("\xE4nderung") << QByteArray("umlaut");
    QTest::newRow("key of another section")
        << file << QByteArray("B") << QByteArray("Width") << QByteArray("<default>");
    QTest::newRow("LF-only lines") << file << QByteArray("b") << QByteArray("root") << QByteArray("Internet");
    // Reading stays in the first section of a name, so 2b under [a] is out of reach. Erasing
    // differs: it takes every section of that name.
    QTest::newRow("second section of a name is not read")
        << file << QByteArray("A") << QByteArray("2b") << QByteArray("<default>");
    // An empty section name does not stand for the lines above the first header.
    QTest::newRow("keys before any section are not read")
        << file << QByteArray("") << QByteArray("Lost") << QByteArray("<default>");
    // Longer values are cut without an error: of 3000 bytes the first 2047 come back.
    QTest::newRow("3000 bytes read as 2047") << "[S]\nk=" + QByteArray(3000, 'x') + "\n"
                                             << QByteArray("S") << QByteArray("k") << QByteArray(2047, 'x');
    QTest::newRow("empty file") << QByteArray() << QByteArray("A") << QByteArray("Root")
                                << QByteArray("<default>");
}

void IniFileTest::readsString()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    const IniFile ini = IniFile::load(fixture(content), kCatalogueReadLimit);
    QCOMPARE(ini.readString(section, key, "<default>"), expected);
    // The default doubles as the mark for "no such key". This works because no row stores that
    // text as a value.
    QCOMPARE(ini.hasKey(section, key), expected != "<default>");
}

void IniFileTest::readsInteger_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("1") << 1;
    QTest::newRow("blanks around") << QByteArray("  7 ") << 7;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("0x") << QByteArray("0x10") << 16;
    QTest::newRow("0X mixed case digits") << QByteArray("0X1f") << 31;
    QTest::newRow("$") << QByteArray("$FF") << 255;
    // Hex digits fill the 32 bits of an int, so a set top bit makes the number negative. Decimal
    // 2147483648 is refused instead of wrapping.
    QTest::newRow("$ all bits is -1") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal with a
    // minus would have a wider type.
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("above int max") << QByteArray("2147483648") << -99;
    // Nine hex digits need 33 bits; the value is refused, not cut down to 0.
    QTest::newRow("hex beyond 32 bits") << QByteArray("$100000000") << -99;
    QTest::newRow("word") << QByteArray("ja") << -99;
    QTest::newRow("empty") << QByteArray("") << -99;
    // The whole value must be a number. Reading the leading 12 and ignoring the rest would hide a
    // damaged entry.
    QTest::newRow("trailing text") << QByteArray("12abc") << -99;
    QTest::newRow("prefix alone") << QByteArray("0x") << -99;
    QTest::newRow("decimal point") << QByteArray("1.5") << -99;
    QTest::newRow("hex digit without prefix") << QByteArray("1f") << -99;
    QTest::newRow("sign alone") << QByteArray("-") << -99;
}

void IniFileTest::readsInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);

    const IniFile ini =
        IniFile::load(fixture("[Optionen]\r\nDateiAnzeige=" + value + "\r\n"), kCatalogueReadLimit);
    // Names are asked for in lower case on purpose. No row holds -99 as its value, so that result
    // can only be the default.
    QCOMPARE(ini.readInteger("optionen", "dateianzeige", -99), expected);
    QCOMPARE(ini.readInteger("Optionen", "Missing", -99), -99);
}

void IniFileTest::missingFileReadsEmptyAndIsCreatedOnSave()
{
    const QString path = fixture(kMissing);
    IniFile ini = IniFile::load(path, kCatalogueReadLimit);
    QVERIFY(!ini.hasSection("Optionen"));
    QCOMPARE(ini.readInteger("Optionen", "DateiAnzeige", 0), 0);

    ini.writeString("Optionen", "DateiAnzeige", "1");
    ini.save();
    // A file made from nothing starts with the section header, without a blank line, and uses
    // CRLF.
    QCOMPARE(ReadBytes(path), QByteArray("[Optionen]\r\nDateiAnzeige=1\r\n"));
}

void IniFileTest::unreadableFileIsNeverOverwritten_data()
{
    QTest::addColumn<int>("kind");  // a SpecialFile, or -1 for a file above the limit
    for (const SpecialFile kind : kSpecialFiles)
        if (kind != SpecialFile::DanglingLink)  // nothing to read there: a missing file
            QTest::newRow(SpecialFileName(kind)) << int(kind);
    QTest::newRow("above the limit") << -1;
}

// A file that exists but cannot be read reads as empty, and is never
// replaced by a file holding only what was written since.
void IniFileTest::unreadableFileIsNeverOverwritten()
{
    QFETCH(int, kind);
    const QString path = dir_.filePath("unlesbar.ini");
    QFile::remove(path);
    // The path may hold a plain file, a special file or a folder from the row before.
    // QFile::remove() does not delete folders, so this second call clears those.
    QDir(path).removeRecursively();
    // The first two lines take 13 bytes, which puts the file 13 bytes above the limit. Root stands
    // at the very start, so a reader that merely stopped at the limit would find "x" and fail the
    // lookup below.
    const QByteArray large = "[A]\r\nRoot=x\r\n" + QByteArray(kSettingsReadLimit, ';');
    if (kind < 0)
        WriteBytes(path, large);
    else
        QVERIFY(MakeSpecialFile(SpecialFile(kind), path));

    IniFile ini = IniFile::load(path, kSettingsReadLimit);
    // load() reports no error here; the caller just gets its default.
    QCOMPARE(ini.readString("A", "Root", "*"), QByteArray("*"));
    // The edit itself is accepted in memory. Only save() refuses, so a caller must be ready for
    // the exception there.
    ini.writeString("A", "Root", "y");
    try {
        ini.save();
        QFAIL("saved over a file that was not read");
    } catch (const FileError& error) {
        // The cause after the colon depends on the kind of file, so only the fixed start of the
        // message is compared.
        QVERIFY2(error.text().startsWith(QStringLiteral("Datei %1 kann nicht geöffnet werden: ").arg(path)),
                 qPrintable(error.text()));
    }
    // The refusal must come before anything is written: the large file keeps all its bytes, and a
    // special file has not been replaced by a regular one.
    if (kind < 0)
        QCOMPARE(ReadBytes(path), large);
    else
        QCOMPARE(QFileInfo(path).isFile(), false);
}

void IniFileTest::edits_data()
{
    // "write" uses all three arguments, "delete" leaves the value empty, and "erase" needs only
    // the section.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // The line keeps its place but takes the caller's spelling, so Root becomes root. A section
    // header, in contrast, keeps the spelling it has in the file.
    QTest::newRow("root replaces Root in place")
        << QByteArray("[A]\r\nRoot=Alt\r\n0b=x\r\n") << "write" << QByteArray("A") << QByteArray("root")
        << QByteArray("Neu") << QByteArray("[A]\r\nroot=Neu\r\n0b=x\r\n");
    QTest::newRow("section a is A") << QByteArray("[A]\r\nRoot=x\r\n") << "write" << QByteArray("a")
                                    << QByteArray("0b") << QByteArray("y")
                                    << QByteArray("[A]\r\nRoot=x\r\n0b=y\r\n");
    QTest::newRow("umlaut section without case")
        << QByteArray("[\xC4]\r\nk=1\r\n") << "write" << QByteArray("\xE4") << QByteArray("K")
        << QByteArray("2") << QByteArray("[\xC4]\r\nK=2\r\n");
    // Saving ends all lines with CRLF, even in sections that were not edited. The equal key in [A]
    // keeps its value.
    QTest::newRow("only the named section's key")
        << QByteArray("[A]\nk=1\n[B]\nk=2\n") << "write" << QByteArray("B") << QByteArray("k")
        << QByteArray("3") << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=3\r\n");
    // The new line goes after the last line that is not blank, so the gap before [B] stays where
    // it was.
    QTest::newRow("new key at the end of its section, before blank lines")
        << QByteArray("[A]\r\nRoot=x\r\n\r\n[B]\r\nRoot=y\r\n") << "write" << QByteArray("A")
        << QByteArray("0b") << QByteArray("z")
        << QByteArray("[A]\r\nRoot=x\r\n0b=z\r\n\r\n[B]\r\nRoot=y\r\n");
    // The last line gets its missing line break first; otherwise the new header would be glued on
    // as "Root=x[C]".
    QTest::newRow("new section at the end of a file without final line break")
        << QByteArray("[A]\nRoot=x") << "write" << QByteArray("C") << QByteArray("Root") << QByteArray("c")
        << QByteArray("[A]\r\nRoot=x\r\n[C]\r\nRoot=c\r\n");
    // "[broken" has no closing bracket and so starts no section: it still belongs to [A], and the
    // new key goes below it. The line ";0b=c" is a comment, so it is not taken for the key and
    // overwritten.
    QTest::newRow("other lines kept byte for byte")
        << QByteArray("; Kommentar \xA7\r\n[A]\r\n  odd line\t\r\nRoot = x "
                      "\r\n;0b=c\r\n\xE4\xF6=\xFC\r\n[broken\r\n")
        << "write" << QByteArray("A") << QByteArray("0b") << QByteArray("v")
        << QByteArray("; Kommentar \xA7\r\n[A]\r\n  odd line\t\r\nRoot = x "
                      "\r\n;0b=c\r\n\xE4\xF6=\xFC\r\n[broken\r\n0b=v\r\n");
    QTest::newRow("empty value written")
        << QByteArray("[A]\r\n0b=x\r\n") << "write" << QByteArray("A") << QByteArray("0b") << QByteArray("")
        << QByteArray("[A]\r\n0b=\r\n");
    // The comment inside the section goes with it, and so does the later [a]. If that one stayed,
    // its keys would become readable once the first was gone.
    QTest::newRow("erase section with all its lines and every duplicate")
        << QByteArray("[A]\r\nRoot=a\r\n; note\r\n0b=x\r\n[B]\r\nRoot=b\r\n[a]\r\n1b=dup\r\n") << "erase"
        << QByteArray("a") << QByteArray() << QByteArray() << QByteArray("[B]\r\nRoot=b\r\n");
    QTest::newRow("erase missing section") << QByteArray("[A]\nRoot=a\n") << "erase" << QByteArray("C")
                                           << QByteArray() << QByteArray() << QByteArray("[A]\r\nRoot=a\r\n");
    QTest::newRow("delete key") << QByteArray("[A]\r\nRoot=a\r\n0b=x\r\n0d=y\r\n") << "delete"
                                << QByteArray("A") << QByteArray("0B") << QByteArray()
                                << QByteArray("[A]\r\nRoot=a\r\n0d=y\r\n");
    QTest::newRow("delete missing key")
        << QByteArray("[A]\r\nRoot=a\r\n") << "delete" << QByteArray("A") << QByteArray("0b") << QByteArray()
        << QByteArray("[A]\r\nRoot=a\r\n");
}

void IniFileTest::edits()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, operation);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    const QString path = fixture(before);
    IniFile ini = IniFile::load(path, kCatalogueReadLimit);
    if (operation == "write")
        ini.writeString(section, key, value);
    else if (operation == "erase")
        ini.eraseSection(section);
    else
        ini.deleteKey(section, key);
    ini.save();
    QCOMPARE(ReadBytes(path), after);

    // Loaded afresh, so the check sees what is on disk and not what the edited object still
    // remembers.
    const IniFile reread = IniFile::load(path, kCatalogueReadLimit);
    if (operation == "write")
        QCOMPARE(reread.readString(section, key, "<default>"), value);
    else if (operation == "erase")
        QVERIFY(!reread.hasSection(section));
    else
        QVERIFY(!reread.hasKey(section, key));
}

// Deleting shifts lines; later lookups and writes must still find the right ones.
void IniFileTest::severalEditsAfterOneLoad()
{
    const QString path = fixture("[A]\r\n0b=e0\r\n1b=e1\r\n2b=e2\r\n\r\n[B]\r\nRoot=b\r\n");
    IniFile ini = IniFile::load(path, kCatalogueReadLimit);
    // Moves 1b and 2b up by one line; the write to 2b must hit the new place and not the blank
    // line now below it.
    ini.deleteKey("A", "0b");
    ini.writeString("A", "2b", "zwei");
    ini.writeString("A", "3b", "drei");
    ini.eraseSection("B");
    // The section was erased just before, so it is made anew at the end and its header takes this
    // call's spelling, "[b]".
    ini.writeString("b", "Root", "neu");
    QCOMPARE(ini.readString("A", "1b"), QByteArray("e1"));
    ini.save();
    // The blank line survives the erasing of [B], because it belongs to the section above it.
    QCOMPARE(ReadBytes(path), QByteArray("[A]\r\n1b=e1\r\n2b=zwei\r\n3b=drei\r\n\r\n[b]\r\nRoot=neu\r\n"));
}

// Large sections keep a table of their keys and every section is found by a
// hash of its name: lookups stay right while lines are added and removed
// before, inside and after such a section.
void IniFileTest::editsInLargeFiles()
{
    // The upper bound is left out: keys(0, 40) gives k0 to k39. The expected file further down is
    // pieced together from such ranges.
    const auto keys = [](int from, int to) {
        QByteArray text;
        for (int k = from; k < to; ++k)
            text += "k" + QByteArray::number(k) + "=v" + QByteArray::number(k) + "\r\n";
        return text;
    };
    const auto sections = [](int from, int to) {
        QByteArray text;
        for (int n = from; n < to; ++n)
            text += "[S" + QByteArray::number(n) + "]\r\nRoot=r" + QByteArray::number(n) + "\r\n";
        return text;
    };
    // Section A has 41 key lines, the last a second K5 in capitals, and a second S7 closes the
    // file. Both repeats must lose to the first occurrence.
    const QString path =
        fixture("[A]\r\n" + keys(0, 40) + "K5=zweites\r\n\r\n" + sections(0, 100) + "[s7]\r\nRoot=spaet\r\n");
    IniFile ini = IniFile::load(path, kCatalogueReadLimit);
    QCOMPARE(ini.readString("a", "K5"), QByteArray("v5"));  // the first occurrence
    QCOMPARE(ini.readString("s7", "root"), QByteArray("r7"));
    QCOMPARE(ini.readString("S99", "Root"), QByteArray("r99"));

    ini.writeString("A", "neu", "n");    // a line inserted before all S sections
    ini.deleteKey("A", "k0");            // and one removed
    ini.writeString("A", "k20", "w20");  // a value replaced in place
    ini.writeString("S50", "Extra", "x");
    // The name must match as a whole: S30 to S39 begin the same way and have to stay.
    ini.eraseSection("S3");
    ini.writeString("S100", "Root", "r100");  // a new section at the end
    QCOMPARE(ini.readString("A", "k39"), QByteArray("v39"));
    QCOMPARE(ini.readString("A", "neu"), QByteArray("n"));
    QCOMPARE(ini.readString("A", "k0", "-"), QByteArray("-"));
    // S51 has moved up one line by now: one line in and one out in A, one in for S50, two out for
    // S3. A position remembered from loading would be wrong.
    QCOMPARE(ini.readString("S51", "Root"), QByteArray("r51"));
    QCOMPARE(ini.readString("S50", "extra"), QByteArray("x"));
    QVERIFY(!ini.hasSection("S3"));
    QCOMPARE(ini.readString("s100", "root"), QByteArray("r100"));

    ini.save();
    // The second K5 is kept although no lookup reaches it, and the new key follows it, still
    // before the blank line.
    QCOMPARE(ReadBytes(path),
             "[A]\r\n" + keys(1, 20) + "k20=w20\r\n" + keys(21, 40) + "K5=zweites\r\nneu=n\r\n\r\n" +
                 sections(0, 3) + sections(4, 50) + "[S50]\r\nRoot=r50\r\nExtra=x\r\n" + sections(51, 100) +
                 "[s7]\r\nRoot=spaet\r\n[S100]\r\nRoot=r100\r\n");
}

void IniFileTest::refusesTextThatWouldBreakTheFile()
{
    IniFile ini = IniFile::load(fixture("[A]\r\nRoot=a\r\n"), kCatalogueReadLimit);
    // Written as it stands, this value would add a line "[B]" and so start a new section.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.writeString("A", "0b", "x\r\n[B]"));
    // The line would become "0b==x" and read back as key 0b with the value "=x", not as the key
    // that was written.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.writeString("A", "0b=", "x"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.writeString("A]", "0b", "x"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.writeString("A", "", "x"));
    // The refusals come before any change, so the object stays usable and none of the bad texts
    // left a trace under 0b.
    QCOMPARE(ini.readString("A", "0b", "<default>"), QByteArray("<default>"));
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_ini_file.moc"
