// Very large and hostile input: random bytes as key file, document and
// catalogue, a document of one 5 MiB line, a catalogue of 100 000 entries.
// Each gives a clear result (an error box, unreadable text, an empty or
// partial tree) and never a crash or a hang. Memory and time of the largest
// cases are measured in bench/hardening.

#include "app_fixture.h"

#include "access/key_file.h"
#include "catalogue/catalogue.h"
#include "crypto/document.h"
#include "platform/ini_file.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include <stdexcept>

using namespace zh;
using namespace zh::test;

namespace {

QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// The program folder with the standard documents, started with the author's password.
TFmain& StartStandard(AppFixture& app)
{
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    return window;
}

}  // namespace

class HostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void iniKeyThatWouldNotReadBackIsRefused_data();
    void iniKeyThatWouldNotReadBackIsRefused();
    void randomKeyFile_data();
    void randomKeyFile();
    void randomDocument();
    void garbageCatalogue_data();
    void garbageCatalogue();
    void documentOfOneLongLine();
    void catalogueOfManyEntries();
};

// Found by fuzzing: a key beginning with ";" was written as a comment and a
// key beginning with "[" as a section line, so neither read back.
void HostileInputTest::iniKeyThatWouldNotReadBackIsRefused_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("comment") << QByteArray("; Kommentar") << true;
    QTest::newRow("comment after blanks") << QByteArray("  ;x") << true;
    QTest::newRow("section line") << QByteArray("[B]") << true;
    QTest::newRow("opening bracket only") << QByteArray("[x") << true;
    QTest::newRow("semicolon inside") << QByteArray("a;b") << false;
    QTest::newRow("brackets inside") << QByteArray("a[1]") << false;
}

void HostileInputTest::iniKeyThatWouldNotReadBackIsRefused()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("content.txt"));
    const QByteArray before = "[A]\r\nRoot=H\r\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    IniFile ini = IniFile::load(path, kCatalogueReadLimit);
    if (refused) {
        // The value may hold "]", which would finish a section line "[x=…]".
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.writeString("A", key, "v]"));
        return;
    }
    ini.writeString("A", key, "v]");
    ini.save();
    const IniFile again = IniFile::load(path, kCatalogueReadLimit);
    QCOMPARE(again.readString("A", key, "absent"), QByteArray("v]"));
    QCOMPARE(again.readString("A", "Root"), QByteArray("H"));
}

void HostileInputTest::randomKeyFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("alwaysWhole");  // long enough for the longest values
    for (const int size : {0, 1, 24, 120, 400, 1000})
        QTest::addRow("%d random bytes", size) << size << false;
    QTest::newRow("4096 random bytes") << 4096 << true;
}

void HostileInputTest::randomKeyFile()
{
    QFETCH(int, size);
    QFETCH(bool, alwaysWhole);
    for (quint32 seed = 1; seed <= 8; ++seed) {
        AppFixture app;
        app.writeCatalogue();
        const QByteArray bytes = RandomBytes(size, seed);
        app.writeFile(QStringLiteral("zettelhort.ovl"), bytes);
        const QString path = app.path(QStringLiteral("zettelhort.ovl"));

        // The reader gives four values of at most 255 bytes, or the error of a file that ends too
        // early; random bytes that start as a protected file are a damaged one.
        const bool startsProtected = bytes.startsWith('\xFF');
        try {
            const std::optional<KeyFileContents> read = ReadKeyFile(path);
            QVERIFY(read && !startsProtected);
            QVERIFY(read->keySequence.size() <= kMaxKeyFileValueLength);
        } catch (const KeyFileError& error) {
            QVERIFY(!alwaysWhole || startsProtected);
            QCOMPARE(error.text(),
                     startsProtected ? ProtectedKeyFileDamagedMessage(path)
                                     : QStringLiteral("Versuch hinter dem Dateiende zu lesen"));
        }

        // The program refuses the login or shows the error, and ends without opening its window.
        StartStandard(app);
        QVERIFY(!app.started);
        QCOMPARE(app.dialogs.endCount, 1);
    }
}

void HostileInputTest::randomDocument()
{
    AppFixture app;
    app.writeStandardSet();
    const QByteArray garbage = RandomBytes(1 << 20, 7);
    app.writeFile(QStringLiteral("giro.vl"), garbage);
    TFmain& window = StartStandard(app);
    QVERIFY(app.started);

    // Unreadable text, one memo line per stored line, and no message.
    QVERIFY(app.dialogs.messages.isEmpty());
    const DocumentText plain = DecryptDocument(View(garbage), View(app.keySequence));
    QVERIFY(!plain.empty());
    QCOMPARE(window.selectedTabCaption(), QStringLiteral("giro"));
    QCOMPARE(qsizetype(window.memo()->blockCount()),
             qsizetype(plain.lineCount()) + (plain.endsWithLineBreak ? 1 : 0));
    QCOMPARE(window.statusText(1), QStringLiteral("Anzeige"));
}

void HostileInputTest::garbageCatalogue_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<int>("headings");  // -1: whatever the garbage gives
    QTest::newRow("random bytes") << RandomBytes(64 * 1024, 3) << -1;
    QTest::newRow("a heading, then random bytes")
        << QByteArray("[A]\r\nRoot=Banken\r\n0b=Girokonto\r\n0d=giro.vl\r\n") + RandomBytes(64 * 1024, 4)
        << -1;
    // A lone CR breaks no line here: "[B]\rRoot=B" is a section line without its Root.
    const char zeros[] = "[A]\r\nRoot=Null\0Byte\r\n0b=x\ry\r\n[B]\rRoot=B\r\n0b=z\r\n\0";
    QTest::newRow("zero bytes and lone CRs") << QByteArray(zeros, sizeof zeros - 1) << 1;
    QTest::newRow("brackets without end")
        << QByteArray("[[[[[\n]]]]\n[A\nRoot=x\n=\n==\n[A]]\nRoot=y\n") << 1;
}

void HostileInputTest::garbageCatalogue()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(int, headings);
    AppFixture app;
    app.writeStandardSet();
    app.writeCatalogue(catalogue);

    const Catalogue read = ReadCatalogue(app.path(QStringLiteral("content.txt")));
    if (headings >= 0)
        QCOMPARE(int(read.headings.size()), headings);

    // The program starts and shows what the reader found, without a message;
    // reading never writes.
    TFmain& window = StartStandard(app);
    QVERIFY(app.started);
    QCOMPARE(window.tree()->topLevelItemCount(), int(read.headings.size()));
    QVERIFY(app.dialogs.messages.isEmpty());
    QCOMPARE(app.readFile(QStringLiteral("content.txt")), catalogue);
}

void HostileInputTest::documentOfOneLongLine()
{
    AppFixture app;
    app.writeStandardSet();
    QByteArray line = RandomBytes(5 << 20, 5);
    for (char& c : line)  // printable Windows-1252, no line break
        c = char(0x20 + (static_cast<unsigned char>(c) % 0x5F));
    app.writeDocument(QStringLiteral("giro.vl"), line);
    const QByteArray stored = app.readFile(QStringLiteral("giro.vl"));
    QCOMPARE(stored.size(), 4 * ((line.size() + 2) / 3));
    QVERIFY(!stored.contains('\n'));

    // The memo would lay the whole line out at once and hold the window for
    // seconds: the document is refused as too large to show, and stays as it is.
    StartStandard(app);
    QVERIFY(app.started);
    QCOMPARE(app.dialogs.messages.size(), 1);
    QVERIFY(app.dialogs.messages.front().text.endsWith(
        QStringLiteral("(5242880 Bytes in einer Zeile, höchstens 8192)")));
    QVERIFY(app.memoText().isEmpty());
    QCOMPARE(app.readFile(QStringLiteral("giro.vl")), stored);
}

void HostileInputTest::catalogueOfManyEntries()
{
    // 100 000 entries under the 26 headings A to Z.
    constexpr int kEntries = 100000;
    constexpr int kHeadings = 26;
    QByteArray text = "[Config]\r\nWidth=200\r\n";
    for (int h = 0; h < kHeadings; ++h) {
        text += '[' + QByteArray(1, char('A' + h)) + "]\r\nRoot=Zweig " + QByteArray::number(kHeadings - h) +
            "\r\n";
        for (int n = 0; n < kEntries / kHeadings + (h < kEntries % kHeadings ? 1 : 0); ++n) {
            const QByteArray number = QByteArray::number(n);
            text += number + "b=Eintrag " + QByteArray::number(h * kEntries + n) + "\r\n" + number + "d=d" +
                number + ".vl\r\n";
        }
    }
    AppFixture app;
    app.writeStandardSet();
    app.writeCatalogue(text);

    const Catalogue read = ReadCatalogue(app.path(QStringLiteral("content.txt")));
    QCOMPARE(read.nodeCount(), kEntries + kHeadings);
    QCOMPARE(read.headings.front().caption, QByteArray("Zweig 1"));

    TFmain& window = StartStandard(app);
    QVERIFY(app.started);
    QCOMPARE(window.tree()->topLevelItemCount(), kHeadings);
    int entries = 0;
    for (int h = 0; h < kHeadings; ++h)
        entries += window.tree()->topLevelItem(h)->childCount();
    QCOMPARE(entries, kEntries);
}

QTEST_MAIN(HostileInputTest)
#include "tst_hostile_input.moc"
