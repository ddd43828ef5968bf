// zettelhort-cli run as a process: roles, passwords, the commands' results
// and refusals, and the exit codes.

#include "../platform/test_files.h"
#include "cli_home.h"

#include "access/key_file.h"
#include "documents/edit_lock.h"
#include "platform/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using zh::test::MakeSpecialFile;
using zh::test::SpecialFile;
using zh::test::SpecialFileName;
// Runs the built tool against folders it sets up and judges each run by exit code, standard
// output, standard error and the files left behind. A _data function fills a table, and Qt Test
// calls the test of the same name once per row. Apart from version(), the tests create their own
// CliHome or PreparedHome, so no test relies on what another left. The exit codes separate the
// outcomes: 0 is success, 1 a failed or refused command or a search without hits, 2 wrong usage, 3
// a wrong password or a role without the right. SpecialFile is registered as a metatype because
// two tables use it as a column.
Q_DECLARE_METATYPE(zh::test::SpecialFile)

namespace {

// Every file of the folder with its bytes: what a refused command must leave.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    // The map is keyed and sorted by name, so two snapshots compare equal whatever order the
    // folder was listed in. Subfolders are not entered; a test that cares about one takes a
    // separate snapshot of it.
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a leftover whose name starts with a dot also makes a
    // comparison fail.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        // A file that cannot be opened is left out without failing here. If a command made a file
        // unreadable, the later snapshot would lack its key and differ.
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// "Konto Müller", "PIN 1234 – Gebühr 5 €", an empty line, and the unassigned
// byte 0x81, which Windows-1252 keeps as U+0081.
zh::DocumentText GiroText()
{
    // The bytes are Windows-1252: 0x96 is the en dash and 0x80 the euro sign, one byte each. The
    // closing true means the last line ends with a line break, which is why the expected outputs
    // below end in one too.
    return zh::DocumentText{{"Konto M\xFCller", "PIN 1234 \x96 Geb\xFChr 5 \x80", "", "x\x81y"}, true};
}
// GiroText() as show prints it without --raw: LF line ends and UTF-8. The one-byte dash 0x96
// becomes E2 80 93, the euro sign 0x80 becomes E2 82 AC, and 0x81 becomes C2 81.
const QByteArray kGiroUtf8 = QByteArray("Konto M\xC3\xBCller\n"
                                        "PIN 1234 \xE2\x80\x93 Geb\xC3\xBChr 5 \xE2\x82\xAC\n"
                                        "\n"
                                        "x\xC2\x81y\n");

// The headings stand in the order Internet, Banken, Büro, and Karten before Girokonto, so a tree
// printed in file order would differ from the sorted one that tree() expects. An entry pairs a
// caption (0b) with a document name or pattern (0d) under the same number.
const QByteArray kCatalogue =
    QByteArray("[Config]\r\nWidth=200\r\n"
               "[A]\r\nRoot=Internet\r\n0b=Mail\r\n0d=mail.vl\r\n"
               "[B]\r\nRoot=Banken\r\n0b=Karten\r\n0d=karte*\r\n1b=Girokonto\r\n1d=giro.vl\r\n"
               "[C]\r\nRoot=B\xFCro\r\n0b=Notizen\r\n0d=notiz.vl\r\n");

// A program folder after init, holding a catalogue, the document giro.vl and
// a plain file neu.txt.
struct PreparedHome : CliHome {
    // Stops at the first failure, before any document is written. The result does not fail a test
    // by itself, so callers wrap it in QVERIFY.
    bool prepare()
    {
        if (!isValid() || !init())
            return false;
        writeDocument(QStringLiteral("giro.vl"), GiroText());
        // These one-line documents have no final line break. Their short texts matter to search():
        // "2" has to hit karte2.vl and giro.vl but neither mail.vl nor karte1.vl.
        writeDocument(QStringLiteral("mail.vl"), zh::DocumentText{{"mail"}, false});
        writeDocument(QStringLiteral("karte1.vl"), zh::DocumentText{{"1"}, false});
        writeDocument(QStringLiteral("karte2.vl"), zh::DocumentText{{"2"}, false});
        // The name fits the start of the pattern karte* but has another extension, so tree() and
        // search() would show it if the pattern took in files other than .vl documents.
        writeFile(QStringLiteral("karte3.txt"), "not a document");
        // The catalogue also names notiz.vl, which is not created here. search() counts on that
        // one missing document, and tree() still lists it, so adding it would break the
        // skipped-document message.
        writeFile(QStringLiteral("content.txt"), kCatalogue);
        writeFile(QStringLiteral("neu.txt"), "neu\n");
        return true;
    }
};

// New passwords in the order passwd and init read them: read only, author, administrator. For
// passwd they follow the line with the current password, so the whole input is four lines.
QByteArray NewPasswordLines()
{
    return "neu-lesen\nneu-autor\nneu-admin\n";
}

}  // namespace

// Holds no state of its own. A new test with rows needs both slots declared here, the second with
// the suffix _data, or its QFETCH calls find no data.
class CliCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void roles_data();
    void roles();
    void wrongPassword_data();
    void wrongPassword();
    void passwordLineEndings_data();
    void passwordLineEndings();
    void missingKeyFile();
    void occupiedKeyFilePath_data();
    void occupiedKeyFilePath();
    void specialFilesNeverHang_data();
    void specialFilesNeverHang();
    void programFolderIsTheFolderOfTheTool();

    void showRawIsTheStoredBytes();
    void showWritesUtf8();
    void showLooksUpLikeTheWindow_data();
    void showLooksUpLikeTheWindow();

    void tree();
    void search_data();
    void search();
    void dataDirectoryFromSettingsOrOption();

    void importEncrypts_data();
    void importEncrypts();
    void importNamesTheDocument_data();
    void importNamesTheDocument();
    void importRefuses_data();
    void importRefuses();
    void importKeepsThePlainFileWhenWritingFails();
    void importHonoursEditingLocks();

    void initWritesTheKeyFile();
    void initRefuses_data();
    void initRefuses();
    void passwdKeepsTheKeySequence();

    void usage_data();
    void usage();
    void version();
};

// The table crosses four commands with the three roles. Reading with tree or show is open to all
// of them, import starts at role 2, and passwd needs role 3.
void CliCommandsTest::roles_data()
{
    // The number picks the password that runAs() logs in with: 1 is read only, 2 author, 3
    // administrator.
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("moreInput");
    QTest::addColumn<int>("exitCode");

    const QStringList tree{QStringLiteral("tree")};
    const QStringList show{QStringLiteral("show"), QStringLiteral("giro")};
    const QStringList import{QStringLiteral("import"), QStringLiteral("neu.txt")};
    const QStringList passwd{QStringLiteral("passwd")};
    QTest::newRow("tree, read only") << 1 << tree << QByteArray() << 0;
    QTest::newRow("tree, author") << 2 << tree << QByteArray() << 0;
    QTest::newRow("tree, administrator") << 3 << tree << QByteArray() << 0;
    QTest::newRow("show, read only") << 1 << show << QByteArray() << 0;
    QTest::newRow("show, author") << 2 << show << QByteArray() << 0;
    QTest::newRow("show, administrator") << 3 << show << QByteArray() << 0;
    QTest::newRow("import, read only: refused") << 1 << import << QByteArray() << 3;
    QTest::newRow("import, author") << 2 << import << QByteArray() << 0;
    QTest::newRow("import, administrator") << 3 << import << QByteArray() << 0;
    // The new passwords are supplied even where passwd is refused, so the run cannot fail for want
    // of input instead of for the role.
    QTest::newRow("passwd, read only: refused") << 1 << passwd << NewPasswordLines() << 3;
    QTest::newRow("passwd, author: refused") << 2 << passwd << NewPasswordLines() << 3;
    QTest::newRow("passwd, administrator") << 3 << passwd << NewPasswordLines() << 0;
}

void CliCommandsTest::roles()
{
    QFETCH(int, role);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, moreInput);
    QFETCH(int, exitCode);

    PreparedHome home;
    QVERIFY(home.prepare());
    // Taken after the set-up and before the run, so that a difference can come from the command
    // alone.
    const auto before = Snapshot(home.path());

    // runAs() supplies the role's own password first; moreInput holds just the lines that come
    // after it.
    const CliRun run = home.runAs(role, arguments, moreInput);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        // Nothing on standard error but, for new passwords, how strong they are.
        const QByteArray strengthLines =
            arguments.front() == QStringLiteral("passwd") ? QByteArray("Stärke Lesen – ") : QByteArray();
        // For passwd only the start of the strength report is compared, so the rating itself may
        // change without breaking this test. For the other commands a single byte on standard
        // error is a failure.
        QVERIFY2(strengthLines.isEmpty() ? run.err.isEmpty() : run.err.startsWith(strengthLines),
                 run.err.constData());
        return;
    }
    QVERIFY(run.out.isEmpty());
    // Exit code 3 also stands for a wrong password, so the text is needed to show that the login
    // worked and the role was what stopped the command.
    QVERIFY2(run.err.contains("nicht freigegeben"), run.err.constData());
    QCOMPARE(Snapshot(home.path()), before);
}

// The rows are near misses as well as plain errors: the comparison has to respect case and must
// not trim a trailing space.
void CliCommandsTest::wrongPassword_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("unknown") << QByteArray("falsch\n");
    QTest::newRow("other case") << QByteArray("ADMIN 3\n");
    QTest::newRow("added space") << QByteArray("admin 3 \n");
    // An empty line counts as a wrong password with exit code 3, not as missing input or wrong
    // usage.
    QTest::newRow("empty") << QByteArray("\n");
    // 0xE4 is "ä" in Windows-1252, but followed by a newline it is not valid UTF-8. The tool must
    // not fall back to the other encoding and accept it.
    QTest::newRow("Windows-1252 bytes instead of UTF-8") << QByteArray("lesen-\xE4\n");
}

void CliCommandsTest::wrongPassword()
{
    QFETCH(QByteArray, input);
    PreparedHome home;
    QVERIFY(home.prepare());

    // Uses run() rather than runAs() because the row itself is the complete input, including its
    // line end.
    const CliRun run = home.run({QStringLiteral("show"), QStringLiteral("giro")}, input);
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("Falsches Passwort"), run.err.constData());
}

// The same password with different endings. LF, CR LF or the end of the input closes it, and none
// of them may become part of the password.
void CliCommandsTest::passwordLineEndings_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("final newline") << PasswordOf(1) + "\n";
    QTest::newRow("no final newline") << PasswordOf(1);
    QTest::newRow("CR LF") << PasswordOf(1) + "\r\n";
    // show needs one line, so "rest" must neither be appended to the password nor cause an error.
    QTest::newRow("further lines are not read") << PasswordOf(1) + "\nrest\n";
}

void CliCommandsTest::passwordLineEndings()
{
    QFETCH(QByteArray, input);
    PreparedHome home;
    QVERIFY(home.prepare());

    const CliRun run = home.run({QStringLiteral("show"), QStringLiteral("giro")}, input);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, kGiroUtf8);
}

// The home is used without init(), so there is no key file to check a password against. That gives
// exit code 1 rather than 3, and the message has to lead the user to the init command.
void CliCommandsTest::missingKeyFile()
{
    CliHome home;
    QVERIFY(home.isValid());
    const CliRun run = home.runAs(1, {QStringLiteral("tree")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("init"), run.err.constData());
}

void CliCommandsTest::occupiedKeyFilePath_data()
{
    QTest::addColumn<SpecialFile>("kind");
    for (const SpecialFile kind : {SpecialFile::DanglingLink, SpecialFile::Fifo, SpecialFile::Folder})
        QTest::newRow(SpecialFileName(kind)) << kind;
}

// Every command agrees that the path is taken: logging in refuses it by name
// (a FIFO is not waited on), and init does not write over it.
void CliCommandsTest::occupiedKeyFilePath()
{
    QFETCH(SpecialFile, kind);
    CliHome home;
    QVERIFY(home.isValid());
    const QString keyFile = home.path(QStringLiteral("zettelhort.ovl"));
    // The special file is made without a preceding init(), so nothing but this object has ever
    // stood at the key file's path.
    QVERIFY(MakeSpecialFile(kind, keyFile));

    const CliRun tree = home.runAs(1, {QStringLiteral("tree")});
    QCOMPARE(tree.exitCode, 1);
    // The whole of standard error is compared, so a second line, such as advice to run init, would
    // fail here.
    QCOMPARE(
        QString::fromUtf8(tree.err),
        QStringLiteral("zettelhort-cli: Die Schlüsseldatei %1 ist keine gewöhnliche Datei.\n").arg(keyFile));
    // init says what lies there, and suggests nothing that would refuse it as well.
    const CliRun init = home.run({QStringLiteral("init")}, "eins\nzwei\ndrei\n");
    QCOMPARE(init.exitCode, 1);
    // The two commands word the dangling link differently: tree calls it not a regular file like
    // the other kinds, while init says that the link points nowhere.
    QCOMPARE(QString::fromUtf8(init.err),
             QStringLiteral("zettelhort-cli: Die Schlüsseldatei %1 %2.\n")
                 .arg(keyFile,
                      kind == SpecialFile::DanglingLink
                          ? QStringLiteral("ist eine Verknüpfung, die ins Leere zeigt")
                          : QStringLiteral("ist keine gewöhnliche Datei")));
    // isFile() follows links. Had init written through the dangling link, its target would now
    // exist and this would be true, so the check covers the link's target as well as the path
    // itself.
    QCOMPARE(QFileInfo(keyFile).isFile(), false);
}

// Opening a FIFO without a writer blocks, and reading /dev/zero never reaches an end. The rows put
// such objects where the tool expects its catalogue, settings, a document or an import source, and
// expect a prompt message instead.
void CliCommandsTest::specialFilesNeverHang_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<SpecialFile>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");  // %1: the file's path

    const QStringList tree{QStringLiteral("tree")};
    const QStringList show{QStringLiteral("show"), QStringLiteral("giro")};
    // A catalogue that cannot be read fails tree, unlike an empty one; an
    // unreadable settings file reads as none. Each is named on standard error.
    const QString notRegular =
        QStringLiteral("Datei %1 kann nicht geöffnet werden: keine gewöhnliche Datei.");
    QTest::newRow("catalogue FIFO") << "content.txt" << SpecialFile::Fifo << tree << 1 << notRegular;
    QTest::newRow("catalogue linked to /dev/zero")
        << "content.txt" << SpecialFile::DevZeroLink << tree << 1 << notRegular;
    QTest::newRow("catalogue a folder") << "content.txt" << SpecialFile::Folder << tree << 1 << notRegular;
    // The one row with exit code 0: the unreadable settings are reported on standard error, yet
    // the tree is still printed from the default data directory.
    QTest::newRow("settings FIFO") << "zettelhort.ini" << SpecialFile::Fifo << tree << 0 << notRegular;
    // A document that is there but no regular file is named as such, not as missing.
    QTest::newRow("document FIFO") << "giro.vl" << SpecialFile::Fifo << show << 1 << notRegular;
    QTest::newRow("document linked to /dev/zero")
        << "giro.vl" << SpecialFile::DevZeroLink << show << 1 << notRegular;
    QTest::newRow("document a folder") << "giro.vl" << SpecialFile::Folder << show << 1 << notRegular;
    // The --delete option is given on purpose to check that a source which could not be read is
    // not removed.
    QTest::newRow("import source FIFO")
        << "quelle.txt" << SpecialFile::Fifo
        << QStringList{QStringLiteral("import"), QStringLiteral("quelle.txt"), QStringLiteral("--delete")}
        << 1 << QStringLiteral("Datei %1 kann nicht geöffnet werden: keine gewöhnliche Datei.");
}

void CliCommandsTest::specialFilesNeverHang()
{
    QFETCH(QString, file);
    QFETCH(SpecialFile, kind);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    PreparedHome home;
    QVERIFY(home.prepare());
    // Clears the way where prepare() has already written the file, as with giro.vl and
    // content.txt. For zettelhort.ini and quelle.txt there is nothing to remove, and the result is
    // ignored.
    QFile::remove(home.path(file));
    QVERIFY(MakeSpecialFile(kind, home.path(file)));
    QStringList withPaths = arguments;
    // import takes a path, so its source is made absolute to match the path in the expected
    // message. The argument of show stays a document name for the tool to look up.
    if (withPaths.front() == QStringLiteral("import"))
        withPaths[1] = home.path(withPaths[1]);

    // Role 2 is the lowest that may import, so the same login serves all rows.
    const CliRun run = home.runAs(2, withPaths);
    QCOMPARE(run.exitCode, exitCode);
    if (!error.isEmpty()) {
        // arg() is called only when there is a placeholder, since Qt warns about an argument
        // without one.
        const QString message = error.contains(QStringLiteral("%1")) ? error.arg(home.path(file)) : error;
        QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("zettelhort-cli: %1\n").arg(message));
        // The settings row is exempt because it succeeds and prints its tree.
        if (exitCode != 0)
            QVERIFY(run.out.isEmpty());
    }
    // Matters for the import row: no document may appear for a source that could not be read. The
    // other rows do not name quelle at all.
    QVERIFY(!QFile::exists(home.path(QStringLiteral("quelle.vl"))));
    QVERIFY(QFileInfo(home.path(file)).exists());  // left as it was
}

void CliCommandsTest::programFolderIsTheFolderOfTheTool()
{
    CliHome home;
    QVERIFY(home.isValid());
    // The tool is copied into the home, which makes that folder the one beside the tool. The
    // original at ZH_CLI_PATH would look in its own folder instead.
    const QString copy = home.path(QStringLiteral("zettelhort-cli"));
    QVERIFY(QFile::copy(QStringLiteral(ZH_CLI_PATH), copy));
    // The working folder differs from the tool's folder. If the tool searched the current folder,
    // the key file would end up in "elsewhere" and the check below would fail.
    QDir(home.path()).mkpath(QStringLiteral("elsewhere"));

    // Without --program-dir: the key file and settings of the program beside the tool.
    QProcess process;
    process.setWorkingDirectory(home.path(QStringLiteral("elsewhere")));
    process.start(copy, {QStringLiteral("init"), QStringLiteral("--password-stdin")});
    // init reads the three passwords in the order read only, author, administrator, each on its
    // own line.
    process.write(PasswordOf(1) + '\n' + PasswordOf(2) + '\n' + PasswordOf(3) + '\n');
    // Closing the channel gives the tool an end of input, so it cannot wait for more lines.
    process.closeWriteChannel();
    // The limit turns a hanging tool into a failed test instead of a stalled run.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFile::exists(home.path(QStringLiteral("zettelhort.ovl"))));

    // The leading * stands for the program folder: "*daten" has to resolve to the folder daten
    // beside the tool although the process works in "elsewhere".
    home.writeFile(QStringLiteral("zettelhort.ini"), "[System]\r\nData=*daten\r\n");
    QDir(home.path()).mkpath(QStringLiteral("daten"));
    home.writeFile(QStringLiteral("daten/content.txt"), "[A]\r\nRoot=Daten\r\n");
    // The same QProcess is started again once the first run has finished. It keeps its working
    // folder, so this run is also made from "elsewhere".
    process.start(copy, {QStringLiteral("tree"), QStringLiteral("--password-stdin")});
    process.write(PasswordOf(1) + '\n');
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("Daten\n"));
}

void CliCommandsTest::showRawIsTheStoredBytes()
{
    PreparedHome home;
    QVERIFY(home.prepare());
    // No final line break, and bytes a line cannot hold in a text view.
    const zh::DocumentText text{{"a\xE4\x80", QByteArray("nul\0cr\rlf", 9).toStdString(), "\xFF"}, false};
    // The second line is built with an explicit length of 9 because a C string would end at its
    // NUL. Its lone CR belongs to the line and is not a line break.
    home.writeDocument(QStringLiteral("roh.vl"), text);

    const CliRun run =
        home.runAs(1, {QStringLiteral("show"), QStringLiteral("roh"), QStringLiteral("--raw")});
    QCOMPARE(run.exitCode, 0);
    // The three lines are joined by CR LF with nothing after the last byte 0xFF, since the text
    // has no final line break.
    const std::string joined = zh::JoinLines(text);
    // The size is passed along so that the comparison does not stop at the NUL byte.
    QCOMPARE(run.out, QByteArray(joined.data(), qsizetype(joined.size())));

    // Here the option stands before the command, which has to work just as it does after it.
    const CliRun giro =
        home.runAs(1, {QStringLiteral("--raw"), QStringLiteral("show"), QStringLiteral("giro")});
    QCOMPARE(giro.exitCode, 0);
    // Written out instead of built with JoinLines(), so the CR LF line ends and the unconverted
    // bytes are checked independently of that function.
    QCOMPARE(giro.out, QByteArray("Konto M\xFCller\r\nPIN 1234 \x96 Geb\xFChr 5 \x80\r\n\r\nx\x81y\r\n"));
}

void CliCommandsTest::showWritesUtf8()
{
    PreparedHome home;
    QVERIFY(home.prepare());
    const CliRun run = home.runAs(1, {QStringLiteral("show"), QStringLiteral("giro")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, kGiroUtf8);
    // The unassigned byte 0x81 in the text must not lead to a warning either.
    QVERIFY(run.err.isEmpty());
}

// A name gets .vl when it has no extension, is looked up in the data directory first and then in
// the working folder. Each row isolates one step of that lookup.
void CliCommandsTest::showLooksUpLikeTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("expected");  // standard output, or a part of standard error

    QTest::newRow("name without extension") << QStringLiteral("giro") << 0 << QByteArray("data giro\n");
    QTest::newRow("file name") << QStringLiteral("giro.vl") << 0 << QByteArray("data giro\n");
    // sub/giro.vl exists in both folders with different texts, so the output shows which one was
    // taken.
    QTest::newRow("data directory before the working folder")
        << QStringLiteral("sub/giro.vl") << 0 << QByteArray("data sub giro\n");
    QTest::newRow("relative path outside the data directory")
        << QStringLiteral("nur-hier/draussen") << 0 << QByteArray("outside\n");
    // The real path is known only at run time, so the row carries the marker <work>, which the
    // test replaces.
    QTest::newRow("absolute path") << QStringLiteral("<work>/nur-hier/draussen.vl") << 0
                                   << QByteArray("outside\n");
    QTest::newRow("missing") << QStringLiteral("fehlt") << 1
                             << QByteArray("Datei \"fehlt.vl\" existiert nicht");
    // The name is neither changed to giro.vl, which exists, nor extended to giro.txt.vl.
    QTest::newRow("other extension is kept")
        << QStringLiteral("giro.txt") << 1 << QByteArray("Datei \"giro.txt\" existiert nicht");
    QTest::newRow("a folder is no document")
        << QStringLiteral("sub.vl") << 1 << QByteArray("sub.vl kann nicht ge\xC3\xB6"
                                                       "ffnet werden: keine gew\xC3\xB6hnliche Datei.");
}

void CliCommandsTest::showLooksUpLikeTheWindow()
{
    QFETCH(QString, name);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, expected);

    // The data directory "daten" (from the settings) and a separate working folder.
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("daten/sub")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("daten/sub.vl")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("work/sub")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("work/nur-hier")));
    home.writeFile(QStringLiteral("zettelhort.ini"), "[System]\r\nData=*daten\r\n");
    // Each document holds a text of its own. Two equal texts would hide a lookup that ended in the
    // wrong folder.
    home.writeDocument(QStringLiteral("daten/giro.vl"), {{"data giro"}, true});
    home.writeDocument(QStringLiteral("daten/sub/giro.vl"), {{"data sub giro"}, true});
    home.writeDocument(QStringLiteral("work/sub/giro.vl"), {{"work sub giro"}, true});
    home.writeDocument(QStringLiteral("work/nur-hier/draussen.vl"), {{"outside"}, true});
    name.replace(QStringLiteral("<work>"), home.path(QStringLiteral("work")));

    // Calls RunCli() directly because this test needs a working folder apart from the program
    // folder. The program folder and the password option therefore have to be given by hand.
    const CliRun run = RunCli({QStringLiteral("show"), QStringLiteral("--program-dir"), home.path(),
                               QStringLiteral("--password-stdin"), name},
                              PasswordOf(1) + '\n', home.path(QStringLiteral("work")));
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(run.out, expected);
    } else {
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(expected), run.err.constData());
    }
}

// Headings and entries come out sorted by caption, not in catalogue order. The pattern karte* is
// replaced by the documents it matches, while the plain name notiz.vl is listed although no such
// file exists.
void CliCommandsTest::tree()
{
    PreparedHome home;
    QVERIFY(home.prepare());
    const CliRun run = home.runAs(1, {QStringLiteral("tree")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out,
             QByteArray("Banken\n"
                        "  Girokonto\n"
                        "    giro.vl\n"
                        "  Karten\n"
                        "    karte1.vl\n"
                        "    karte2.vl\n"
                        "B\xC3\xBCro\n"
                        "  Notizen\n"
                        "    notiz.vl\n"
                        "Internet\n"
                        "  Mail\n"
                        "    mail.vl\n"));
}

// A hit is one line with four fields separated by tabs: caption, document, line number and the
// text of the line. Hits go to standard output, so the message about skipped documents cannot mix
// with them.
void CliCommandsTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    // The catalogue's Notizen lists notiz.vl, which is missing: every search counts it.
    QTest::newRow("any case, umlaut")
        << QStringLiteral("MÜLLER") << 0 << QByteArray("Girokonto\tgiro.vl\t1\tKonto M\xC3\xBCller\n");
    QTest::newRow("every entry, pattern documents")
        << QStringLiteral("2") << 0
        << QByteArray("Girokonto\tgiro.vl\t2\tPIN 1234 \xE2\x80\x93 Geb\xC3\xBChr 5 \xE2\x82\xAC\n"
                      "Karten\tkarte2.vl\t1\t2\n");
    // A hit in the caption belongs to no document line, so the document and line fields stay empty
    // but their tabs remain.
    QTest::newRow("an entry's caption")
        << QStringLiteral("notiz") << 0 << QByteArray("Notizen\t\t\tNotizen\n");
    // Finding nothing gives exit code 1, which lets a script tell it from a hit without reading
    // the output.
    QTest::newRow("nothing found") << QStringLiteral("nirgends") << 1 << QByteArray();
    // Nothing is searched then, so nothing is skipped.
    QTest::newRow("a character no document holds") << QStringLiteral("\u2603") << 1 << QByteArray();
}

void CliCommandsTest::search()
{
    QFETCH(QString, text);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    PreparedHome home;
    QVERIFY(home.prepare());
    const CliRun run = home.runAs(1, {QStringLiteral("search"), text});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    // U+2603 has no byte in Windows-1252, so no document can contain it. In that row the tool
    // opens no document, and the missing notiz.vl is not reported.
    const bool searched = text != QStringLiteral("\u2603");
    // The skipped document is reported whether or not there were hits and does not change the exit
    // code: "MÜLLER" still ends with 0.
    QCOMPARE(QString::fromUtf8(run.err),
             searched
                 ? QStringLiteral("zettelhort-cli: 1 Dokument wurde übersprungen, da es fehlt oder nicht "
                                  "gelesen werden kann.\n")
                 : QString());
}

void CliCommandsTest::dataDirectoryFromSettingsOrOption()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("daten")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("anders")));
    // Section and key are in lower case here, while other tests write [System] and Data. Both
    // spellings have to work.
    home.writeFile(QStringLiteral("zettelhort.ini"), "[system]\r\ndata=*daten\r\n");
    home.writeFile(QStringLiteral("daten/content.txt"), "[A]\r\nRoot=Aus den Einstellungen\r\n");
    home.writeFile(QStringLiteral("anders/content.txt"), "[A]\r\nRoot=Aus der Option\r\n");

    const CliRun fromSettings = home.runAs(1, {QStringLiteral("tree")});
    QCOMPARE(fromSettings.exitCode, 0);
    QCOMPARE(fromSettings.out, QByteArray("Aus den Einstellungen\n"));

    // The settings file is still in place, so this shows that the option takes precedence over it.
    const CliRun fromOption = home.runAs(
        1, {QStringLiteral("tree"), QStringLiteral("--data-dir"), home.path(QStringLiteral("anders"))});
    QCOMPARE(fromOption.exitCode, 0);
    QCOMPARE(fromOption.out, QByteArray("Aus der Option\n"));
}

// Without --raw the source is read as UTF-8 and stored in Windows-1252; with it the bytes are
// taken over. In both cases LF becomes CR LF, and whether the text ends in a line break is
// preserved.
void CliCommandsTest::importEncrypts_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("deleteSource");
    QTest::addColumn<QByteArray>("stored");  // the document's text, Windows-1252, CR LF

    // Four UTF-8 bytes for "üß" shrink to FC DF, and the three bytes of the euro sign to 80. The
    // literals are split before "e" because it would otherwise be read as another digit of the hex
    // escape.
    QTest::newRow("UTF-8, umlauts and euro sign") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                                "e\n5 \xE2\x82\xAC\n")
                                                  << false << false
                                                  << QByteArray("Gr\xFC\xDF"
                                                                "e\r\n5 \x80\r\n");
    QTest::newRow("UTF-8, CR LF, no final line break, --delete")
        << QByteArray("eins\r\nzwei") << false << true << QByteArray("eins\r\nzwei");
    QTest::newRow("UTF-8, character U+0081")
        << QByteArray("x\xC2\x81y\n") << false << false << QByteArray("x\x81y\r\n");
    // 0x80 and 0x81 would be invalid as UTF-8 here, so this row would fail if --raw still decoded
    // the source.
    QTest::newRow("--raw: Windows-1252 bytes as they are") << QByteArray("Gr\xFC\xDF"
                                                                         "e\n\x80\x81\n")
                                                           << true << true
                                                           << QByteArray("Gr\xFC\xDF"
                                                                         "e\r\n\x80\x81\r\n");
    // An empty source gives an empty document, without a line break being added.
    QTest::newRow("empty file") << QByteArray() << false << false << QByteArray();
}

void CliCommandsTest::importEncrypts()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, raw);
    QFETCH(bool, deleteSource);
    QFETCH(QByteArray, stored);

    CliHome home;
    QVERIFY(home.isValid() && home.init());
    // The source lies in a folder of its own, so finding brief.vl in the home shows that the
    // document goes to the data directory and not beside its source.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString source = elsewhere.filePath(QStringLiteral("brief.txt"));
    {
        // The file is closed at the end of this block, which gets its bytes written out before the
        // tool reads it.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(plain);
    }
    QStringList arguments{QStringLiteral("import"), source};
    if (raw)
        arguments << QStringLiteral("--raw");
    if (deleteSource)
        arguments << QStringLiteral("--delete");

    const CliRun run = home.runAs(2, arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // Read by the test itself rather than through show, so an error that import and show share
    // could not cancel itself out.
    const std::string joined = zh::JoinLines(home.readDocument(QStringLiteral("brief.vl")));
    QCOMPARE(QByteArray(joined.data(), qsizetype(joined.size())), stored);
    // The source disappears exactly when --delete was given.
    QCOMPARE(QFile::exists(source), !deleteSource);

    // The document reads back through show as it was imported.
    const CliRun shown =
        home.runAs(1, {QStringLiteral("show"), QStringLiteral("brief"), QStringLiteral("--raw")});
    QCOMPARE(shown.out, stored);
}

// An empty name column means that NAME is left out and the document is named after the source,
// whose last extension is replaced.
void CliCommandsTest::importNamesTheDocument_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("document");

    QTest::newRow("extension replaced")
        << QStringLiteral("bank.txt") << QString() << QStringLiteral("bank.vl");
    QTest::newRow("last extension replaced")
        << QStringLiteral("a.b.txt") << QString() << QStringLiteral("a.b.vl");
    QTest::newRow("no extension") << QStringLiteral("notes") << QString() << QStringLiteral("notes.vl");
    QTest::newRow("NAME") << QStringLiteral("bank.txt") << QStringLiteral("konto")
                          << QStringLiteral("konto.vl");
    QTest::newRow("NAME with .vl") << QStringLiteral("bank.txt") << QStringLiteral("konto.vl")
                                   << QStringLiteral("konto.vl");
    // An extension in NAME is kept and .vl added after it, unlike the extension of a source. So
    // konto.2026 becomes konto.2026.vl, not konto.vl.
    QTest::newRow("NAME with another extension")
        << QStringLiteral("bank.txt") << QStringLiteral("konto.2026") << QStringLiteral("konto.2026.vl");
    // 243 bytes: the temporary file's name must not grow with it.
    QTest::newRow("NAME of 120 umlauts") << QStringLiteral("bank.txt") << QString(120, QChar(0xE4))
                                         << QString(120, QChar(0xE4)) + QStringLiteral(".vl");
}

void CliCommandsTest::importNamesTheDocument()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, document);

    CliHome home;
    QVERIFY(home.isValid() && home.init());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("eingang")));
    // The source lies in a subfolder, and the document is expected in the home itself: the folder
    // part of the source must not carry over into the document's name.
    home.writeFile(QStringLiteral("eingang/") + source, "text\n");
    QStringList arguments{QStringLiteral("import"), QStringLiteral("eingang/") + source};
    if (!name.isEmpty())
        arguments << name;

    const CliRun run = home.runAs(2, arguments);
    QCOMPARE(run.exitCode, 0);
    // The extra parentheses keep the commas inside the braces from being taken as separate
    // arguments of the macro.
    QCOMPARE(home.readDocument(document), (zh::DocumentText{{"text"}, true}));
}

// Each row must end with exit code 1, a message containing the given part, and not a byte changed.
// The markers <self> and <missing> stand for another source file rather than a NAME.
void CliCommandsTest::importRefuses_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("existing document")
        << QByteArray("neu\n") << QStringLiteral("giro") << QByteArray("giro.vl existiert schon");
    QTest::newRow("the document itself")
        << QByteArray("neu\n") << QStringLiteral("<self>") << QByteArray("existiert schon");
    QTest::newRow("character outside Windows-1252")
        << QByteArray("eins\nzwei \xE2\x9C\x93 drei\n") << QString()
        << QByteArray("\"\xE2\x9C\x93\" (U+2713) in Zeile 2 der Datei");
    // The window's rules: U+2028 ends no line, and a name is a file name, never a pattern.
    QTest::newRow("line separator") << QByteArray("eins\xE2\x80\xA8zwei\n") << QString()
                                    << QByteArray("Das Zeichen U+2028 in Zeile 1 der Datei");
    QTest::newRow("a wildcard in NAME")
        << QByteArray("neu\n") << QStringLiteral("karte*x") << QByteArray("Der Name \"karte*x.vl\"");
    QTest::newRow("character outside Windows-1252, line number")
        << QByteArray("eins\r\nzwei\r\n\xF0\x9F\x94\x91\r\n") << QString() << QByteArray("Zeile 3");
    QTest::newRow("not UTF-8") << QByteArray("gr\xFC\xDF"
                                             "e\n")
                               << QString() << QByteArray("UTF-8");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("<missing>")
                                  << QByteArray("fehlt.txt kann nicht ge\xC3\xB6"
                                                "ffnet werden: Datei nicht gefunden.");
    // The folder sub does exist, so the import is refused for the slash in the name and not
    // because the target could not be written.
    QTest::newRow("a folder in NAME")
        << QByteArray("neu\n") << QStringLiteral("sub/neu") << QByteArray("sub/neu");
}

void CliCommandsTest::importRefuses()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, name);
    QFETCH(QByteArray, message);

    PreparedHome home;
    QVERIFY(home.prepare());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("sub")));
    home.writeFile(QStringLiteral("plain.txt"), plain);
    QString source = QStringLiteral("plain.txt");
    // The source giro.vl leads to the document name giro.vl, which is the source itself. With
    // --delete, going ahead could cost the document.
    if (name == QStringLiteral("<self>")) {  // importing a document onto itself
        source = QStringLiteral("giro.vl");
        name.clear();
    } else if (name == QStringLiteral("<missing>")) {
        source = QStringLiteral("fehlt.txt");
        name.clear();
    }
    // Taken once plain.txt and the folder are in place, so the comparison also proves that the
    // source is still there with its bytes.
    const auto before = Snapshot(home.path());
    // All refusals are tried with --delete, the case in which a wrong order of steps would lose
    // the text.
    QStringList arguments{QStringLiteral("import"), source, QStringLiteral("--delete")};
    if (!name.isEmpty())
        arguments << name;

    const CliRun run = home.runAs(2, arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QCOMPARE(Snapshot(home.path()), before);
    // The snapshot of the home does not look into subfolders, so sub is checked separately for a
    // stray document.
    QCOMPARE(Snapshot(home.path(QStringLiteral("sub"))).size(), 0);
}

void CliCommandsTest::importKeepsThePlainFileWhenWritingFails()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    home.writeFile(QStringLiteral("keine-mappe"), "a regular file");
    home.writeFile(QStringLiteral("bank.txt"), "geheim\n");

    // A data directory below a regular file cannot be written, also by root.
    const CliRun run =
        home.runAs(2,
                   {QStringLiteral("import"), QStringLiteral("bank.txt"), QStringLiteral("--delete"),
                    QStringLiteral("--data-dir"), home.path(QStringLiteral("keine-mappe/daten"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.err.isEmpty());
    // With --delete the source may go only after the document has been stored. If the order were
    // reversed, this failure would destroy the only copy.
    QCOMPARE(home.readFile(QStringLiteral("bank.txt")), QByteArray("geheim\n"));
}

// A name someone edits in a window is refused with who and since when; a lock
// whose process is gone is no hindrance.
void CliCommandsTest::importHonoursEditingLocks()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    home.writeFile(QStringLiteral("bank.txt"), "geheim\n");
    const QString document = home.path(QStringLiteral("konto.vl"));
    {
        auto taken = zh::AcquireEditLock(document, false);  // held by this test process
        // Without a lock actually held, the refusal below would prove nothing, so this is checked
        // first.
        QVERIFY(std::holds_alternative<zh::EditLock>(taken));
        const std::optional<zh::EditLockHolder> holder = zh::ReadEditLock(document);
        const CliRun run = home.runAs(2,
                                      {QStringLiteral("import"), QStringLiteral("bank.txt"),
                                       QStringLiteral("konto"), QStringLiteral("--delete")});
        QCOMPARE(run.exitCode, 1);
        // The expected text is built from the holder just read, so it carries the same user and
        // time as the lock, and a difference in wording between tool and library is noticed.
        QCOMPARE(run.err.trimmed(), "zettelhort-cli: " + zh::EditLockedMessage(document, *holder).toUtf8());
        QVERIFY(!QFileInfo::exists(document));
        QCOMPARE(home.readFile(QStringLiteral("bank.txt")), QByteArray("geheim\n"));
    }
    // A short-lived process supplies a process number that was valid but no longer belongs to a
    // running program.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    // The number has to be read between the start and waitForFinished(), because QProcess no
    // longer reports it once the process has ended.
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    // Written by hand in the format of a lock file. The host must be this machine, as a process
    // number means nothing on another one, and the current time leaves the ended process as the
    // reason why the lock does not count.
    home.writeFile(QFileInfo(zh::EditLockPath(document)).fileName(),
                   "user=anna\nhost=" + QSysInfo::machineHostName().toUtf8() +
                       "\npid=" + QByteArray::number(endedPid) +
                       "\nsince=" + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "\n");
    // The same import that was refused above now succeeds, with the lock file still lying there
    // when it starts.
    QCOMPARE(home.runAs(2, {QStringLiteral("import"), QStringLiteral("bank.txt"), QStringLiteral("konto")})
                 .exitCode,
             0);
    QVERIFY(QFileInfo::exists(document));
}

// Reads the key file with the library instead of logging in, so the stored form of each password
// and the length of the key sequence are checked directly.
void CliCommandsTest::initWritesTheKeyFile()
{
    CliHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.init());

    const auto contents = zh::ReadKeyFile(home.path(QStringLiteral("zettelhort.ovl")));
    QVERIFY(contents.has_value());
    QCOMPARE(contents->keySequence.size(), zh::kNewKeySequenceLength);
    for (int role = 1; role <= 3; ++role)
        QCOMPARE(contents->pass.slot(role), StoredPasswordOf(role));
    // The mask leaves out the owner's bits, so only read and write access for the group and for
    // others has to be absent.
    QCOMPARE(QFile::permissions(home.path(QStringLiteral("zettelhort.ovl"))) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

// An empty message marks the one row that has to succeed. It sits among the refusals because it is
// the other side of the length limit.
void CliCommandsTest::initRefuses_data()
{
    QTest::addColumn<bool>("keyFileExists");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");

    const QByteArray good = "eins\nzwei\ndrei\n";
    // The passwords are good, so the existing key file is the sole reason left for the refusal.
    QTest::newRow("key file exists") << true << good << QByteArray("zettelhort.ovl");
    QTest::newRow("empty read password")
        << false << QByteArray("\nzwei\ndrei\n") << QByteArray("Passwörter dürfen nicht leer sein!");
    QTest::newRow("empty administrator password")
        << false << QByteArray("eins\nzwei\n\n") << QByteArray("Passwörter dürfen nicht leer sein!");
    QTest::newRow("256 bytes") << false << "eins\n" + QByteArray(256, 'x') + "\ndrei\n" << QByteArray("255");
    // Replacing the first x by the two bytes of "ä" gives 256 bytes of input but 255 characters.
    // Since each takes one byte in the key file, the limit of 255 is met. A check on the UTF-8
    // length would wrongly refuse it.
    QTest::newRow("255 characters, more UTF-8 bytes: accepted as 255 key-file bytes")
        << false << "eins\n" + QByteArray(255, 'x').replace(0, 1, "\xC3\xA4") + "\ndrei\n"
        << QByteArray();
    QTest::newRow("character outside Windows-1252")
        << false << QByteArray("eins\nzwei \xE2\x9C\x93\ndrei\n")
        << QByteArray("Passw\xC3\xB6rter d\xC3\xBCrfen nur Zeichen des Zeichensatzes Windows-1252");
    // Two of three lines: the missing administrator password must not be taken as an empty one,
    // hence a message about the input itself.
    QTest::newRow("input ends early") << false << QByteArray("eins\nzwei\n") << QByteArray("Standardeingabe");
}

void CliCommandsTest::initRefuses()
{
    QFETCH(bool, keyFileExists);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);

    CliHome home;
    QVERIFY(home.isValid());
    if (keyFileExists)
        QVERIFY(home.init());
    // With an existing key file the snapshot contains it, so the comparison shows that init did
    // not replace it. In the other rows it shows that no key file was begun.
    const auto before = Snapshot(home.path());

    const CliRun run = home.run({QStringLiteral("init")}, input);
    if (message.isEmpty()) {  // the accepted boundary case
        QCOMPARE(run.exitCode, 0);
        const auto contents = zh::ReadKeyFile(home.path(QStringLiteral("zettelhort.ovl")));
        QVERIFY(contents.has_value());
        // "ä" is stored as one byte, followed by 254 times x.
        QCOMPARE(contents->pass.slot(2).size(), 255);
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QCOMPARE(Snapshot(home.path()), before);
    // A refusal names the password, never what was typed.
    for (const QByteArray& typed : input.split('\n'))
        QVERIFY2(typed.size() < 4 || !run.err.contains(typed.left(4)), run.err.constData());
}

// Documents depend on the key sequence and not on the passwords, so passwd may replace the
// passwords but must carry the sequence over unchanged.
void CliCommandsTest::passwdKeepsTheKeySequence()
{
    PreparedHome home;
    QVERIFY(home.prepare());
    const QByteArray keySequence = home.keySequence();

    QCOMPARE(home.runAs(3, {QStringLiteral("passwd")}, NewPasswordLines()).exitCode, 0);
    QCOMPARE(home.keySequence(), keySequence);

    // The old passwords are gone, the new ones give their roles, and every
    // document written before still reads.
    QCOMPARE(home.runAs(1, {QStringLiteral("tree")}).exitCode, 3);
    // From here on run() is used with the password written out, because runAs() still logs in with
    // the old ones.
    const CliRun shown = home.run({QStringLiteral("show"), QStringLiteral("giro")}, "neu-lesen\n");
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out, kGiroUtf8);
    // Exit code 3 here comes from the role: the same password has just opened a document, so it is
    // valid but grants reading alone.
    QCOMPARE(home.run({QStringLiteral("import"), QStringLiteral("neu.txt")}, "neu-lesen\n").exitCode, 3);
    QCOMPARE(home.run({QStringLiteral("import"), QStringLiteral("neu.txt")}, "neu-autor\n").exitCode, 0);
    // Setting the passwords that are already in force is allowed.
    QCOMPARE(home.run({QStringLiteral("passwd")}, "neu-admin\n" + NewPasswordLines()).exitCode, 0);

    // A refused new password writes nothing.
    const auto before = Snapshot(home.path());
    // The first line is the valid administrator password, so the login succeeds and the empty
    // author password is what gets refused. That is why the exit code is 1 and not 3.
    const CliRun refused = home.run({QStringLiteral("passwd")}, "neu-admin\neins\n\ndrei\n");
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(Snapshot(home.path()), before);
}

// If the command is known, its own usage is shown, otherwise the overview. Errors give exit code 2
// and requests for help 0.
void CliCommandsTest::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("usage");  // a part of the usage text shown

    const QByteArray overview = "BEFEHL [ARGUMENTE]";
    QTest::newRow("nothing") << QStringList() << 2 << overview;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("list")} << 2 << overview;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("tree"), QStringLiteral("--all")} << 2
                                    << QByteArray("zettelhort-cli tree");
    // A password in the arguments is rejected like an unknown option, so passwords are taken from
    // the input alone. The command after it is still recognised and decides which usage appears.
    QTest::newRow("no password on the command line")
        << QStringList{QStringLiteral("--password=geheim"), QStringLiteral("tree")} << 2
        << QByteArray("zettelhort-cli tree");
    QTest::newRow("show without DOCUMENT")
        << QStringList{QStringLiteral("show")} << 2 << QByteArray("zettelhort-cli show");
    QTest::newRow("show with two") << QStringList{QStringLiteral("show"), QStringLiteral("a"),
                                                  QStringLiteral("b")}
                                   << 2 << QByteArray("zettelhort-cli show");
    QTest::newRow("import with three") << QStringList{QStringLiteral("import"), QStringLiteral("a"),
                                                      QStringLiteral("b"), QStringLiteral("c")}
                                       << 2 << QByteArray("zettelhort-cli import");
    // An option that exists for another command is as wrong as an unknown one, instead of being
    // ignored.
    QTest::newRow("--raw for tree") << QStringList{QStringLiteral("tree"), QStringLiteral("--raw")} << 2
                                    << QByteArray("zettelhort-cli tree");
    QTest::newRow("--delete for show")
        << QStringList{QStringLiteral("show"), QStringLiteral("a"), QStringLiteral("--delete")} << 2
        << QByteArray("zettelhort-cli show");
    QTest::newRow("--program-dir without folder")
        << QStringList{QStringLiteral("tree"), QStringLiteral("--program-dir")} << 2
        << QByteArray("zettelhort-cli tree");
    // An empty text is wrong usage with exit code 2, which keeps it apart from a search that finds
    // nothing and ends with 1.
    QTest::newRow("search with an empty text")
        << QStringList{QStringLiteral("search"), QString()} << 2 << QByteArray("zettelhort-cli search");
    // The command heading is known but the action move is not, so the usage lists the actions that
    // exist.
    QTest::newRow("an unknown action")
        << QStringList{QStringLiteral("heading"), QStringLiteral("move"), QStringLiteral("A")} << 2
        << QByteArray("zettelhort-cli heading [OPTIONEN] add");
    QTest::newRow("--caption for entry add")
        << QStringList{QStringLiteral("entry"), QStringLiteral("add"), QStringLiteral("A"),
                       QStringLiteral("b"),     QStringLiteral("c"),   QStringLiteral("--caption"),
                       QStringLiteral("x")}
        << 2 << QByteArray("zettelhort-cli entry");
    QTest::newRow("--expect-digest without a value")
        << QStringList{QStringLiteral("write"), QStringLiteral("a"), QStringLiteral("b"),
                       QStringLiteral("--expect-digest")}
        << 2 << QByteArray("zettelhort-cli write");
    QTest::newRow("--digest for write") << QStringList{QStringLiteral("write"), QStringLiteral("a"),
                                                       QStringLiteral("b"), QStringLiteral("--digest")}
                                        << 2 << QByteArray("zettelhort-cli write");
    // Options are checked for each action, not just for each command.
    QTest::newRow("--yes for heading add") << QStringList{QStringLiteral("heading"), QStringLiteral("add"),
                                                          QStringLiteral("x"), QStringLiteral("--yes")}
                                           << 2 << QByteArray("zettelhort-cli heading");
    QTest::newRow("entry --help") << QStringList{QStringLiteral("entry"), QStringLiteral("--help")} << 0
                                  << QByteArray("zettelhort-cli entry [OPTIONEN] rename");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << overview;
    QTest::newRow("init --help") << QStringList{QStringLiteral("init"), QStringLiteral("--help")} << 0
                                 << QByteArray("zettelhort-cli init");
    QTest::newRow("tree --help") << QStringList{QStringLiteral("tree"), QStringLiteral("--help")} << 0
                                 << QByteArray("zettelhort-cli tree");
    // The order does not matter: --help before the command still shows that command's usage.
    QTest::newRow("show --help") << QStringList{QStringLiteral("--help"), QStringLiteral("show")} << 0
                                 << QByteArray("zettelhort-cli show");
    QTest::newRow("import --help") << QStringList{QStringLiteral("import"), QStringLiteral("--help")} << 0
                                   << QByteArray("zettelhort-cli import");
    QTest::newRow("passwd --help") << QStringList{QStringLiteral("passwd"), QStringLiteral("--help")} << 0
                                   << QByteArray("zettelhort-cli passwd");
}

void CliCommandsTest::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, usage);

    CliHome home;  // a valid program folder, so that only the usage can fail
    QVERIFY(home.isValid() && home.init());
    // The administrator's login rules out a refusal for lack of rights, so exit code 3 cannot take
    // the place of the expected one.
    const CliRun run = home.runAs(3, arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Requested help is a result and goes to standard output; usage shown because of an error goes
    // to standard error, where it cannot be mistaken for a result in a pipe.
    const QByteArray& text = exitCode == 0 ? run.out : run.err;
    QVERIFY2(text.contains(usage), text.constData());
    // The list of exit codes has to be part of the overview and of each command's usage alike.
    QVERIFY2(text.contains("Exit-Codes"), text.constData());
    if (exitCode == 0)
        QVERIFY(run.err.isEmpty());
    else
        QVERIFY(run.out.isEmpty());
}

void CliCommandsTest::version()
{
    // Needs no program folder: the answer comes from the version resource.
    for (const QStringList& arguments : {QStringList{QStringLiteral("--version")},
                                         QStringList{QStringLiteral("tree"), QStringLiteral("--version")}}) {
        // No folder and no password are passed. In the second case --version takes precedence over
        // tree, which would otherwise need both.
        const CliRun run = RunCli(arguments);
        QCOMPARE(run.exitCode, 0);
        // ZH_VERSION is a string literal set by the build and joined to its neighbours when
        // compiled. The newline after it makes sure that the version is complete and not just the
        // start of a longer one.
        QVERIFY2(run.out.startsWith("zettelhort-cli " ZH_VERSION "\n"), run.out.constData());
        QVERIFY(run.err.isEmpty());
    }
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CliCommandsTest)
#include "tst_cli_commands.moc"
