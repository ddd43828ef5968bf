// Every reader of a user's file, with a read fault injected: a read fails
// with EIO part-way through the file, as at a bad sector, or every read
// returns fewer bytes than asked, as it legally may. A failed read is shown
// as an error and nothing is shown, imported, erased or written back from
// what was read before it; short reads change nothing. The command line is
// run as a process with the same faults preloaded.

#include "app_fixture.h"
#include "cli_home.h"
#include "editor_controls.h"
#include "editor_fixture.h"
#include "fault_injection.h"

#include "access/key_file.h"
#include "crypto/document.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace zh;
using namespace zh::test;

namespace {

enum class Reader {
    ShownDocument,
    Catalogue,
    Settings,
    KeyFile,
    EditorImport
};
enum class CliReader {
    Show,
    Import,
    KeyFile
};

// Far enough into each file that a part was read before the fault.
constexpr long long kBadByte = 24;

// Every file of a folder with its bytes, read with no fault armed.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name == QLatin1String(".zhlock"))
            continue;  // the writers' empty lock file, which stays by design
        if (name == QLatin1String(".zhkey"))
            continue;  // the key mark, which the first write into a folder leaves by design
        QFile file(dir.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

void WritePlainFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Longer than kBadByte in every file it ends up in.
const QByteArray kPlain = "Konto 4711 bei der Sparkasse\r\nPIN 1234\r\nTAN-Liste im Safe\r\n";
const QByteArray kSettings = "; Einstellungen\r\n[System]\r\nData=\r\n[Optionen]\r\nDateiAnzeige=1\r\n";

}  // namespace

Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(CliReader)
Q_DECLARE_METATYPE(zh::test::Fault)

class ReadFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void windowAndEditor_data();
    void windowAndEditor();
    void commandLine_data();
    void commandLine();
};

void ReadFaultsTest::windowAndEditor_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<Fault>("fault");
    const std::pair<Reader, const char*> readers[] = {
        {Reader::ShownDocument, "shown document"},
        {Reader::Catalogue, "catalogue"},
        {Reader::Settings, "settings"},
        {Reader::KeyFile, "key file"},
        {Reader::EditorImport, "editor import"},
    };
    for (const auto& [reader, name] : readers) {
        QTest::addRow("%s, read fails", name) << reader << Fault::ReadFails;
        QTest::addRow("%s, short reads", name) << reader << Fault::ShortReads;
    }
}

void ReadFaultsTest::windowAndEditor()
{
    QFETCH(Reader, reader);
    QFETCH(Fault, fault);
    const bool fails = fault == Fault::ReadFails;

    if (reader == Reader::Catalogue || reader == Reader::EditorImport) {
        EditorFixture f;
        f.writeCatalogue(kTwoHeadings);
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("bank.txt"));
        WritePlainFile(source, kPlain);
        const QMap<QString, QByteArray> before = Snapshot(f.folder());
        const QString faulty = reader == Reader::Catalogue ? f.folder() : outside.path();
        const QString faultyFile = reader == Reader::Catalogue ? f.cataloguePath() : source;
        std::optional<InjectedFault> injected;
        injected.emplace(fault, faulty, QFileInfo(faultyFile).fileName(), 0, kBadByte);

        Tfedit& e = f.open(2);
        if (reader == Reader::Catalogue) {
            // An editor operation after the catalogue could not be read.
            f.dialogs.textAnswers.push_back(QStringLiteral("Neu"));
            ControlsOf(e).Zweigplus->trigger();
        } else {
            f.click(QStringLiteral("Mail"));
            ControlsOf(e).tbedit->trigger();
            ControlsOf(e).delFile->setChecked(true);
            f.dialogs.fileAnswers.push_back(source);
            ControlsOf(e).BToeffnen->click();
        }
        QVERIFY(injected->hits() > 0);
        injected.reset();  // the checks read the files whole
        if (fails) {
            QCOMPARE(MessageTexts(f.dialogs).size(), 1);
            QVERIFY2(MessageTexts(f.dialogs).front().startsWith(
                         QStringLiteral("Datei %1 kann nicht gelesen werden: E/A-Fehler").arg(faultyFile)),
                     qPrintable(MessageTexts(f.dialogs).front()));
            QVERIFY(Snapshot(f.folder()) == before);  // nothing written, not even a shorter catalogue
            QVERIFY(QFile::exists(source));           // nor the plain file erased
            return;
        }
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(MessageTexts(f.dialogs).join('\n')));
        if (reader == Reader::Catalogue) {
            QCOMPARE(f.tree(), QStringLiteral("Banken(Girokonto,Karten) Internet(Mail) Neu()"));
            QVERIFY(f.catalogue().startsWith(kTwoHeadings));
        } else {
            QCOMPARE(f.decrypt(QStringLiteral("bank.vl")), kPlain);
            QVERIFY(!QFile::exists(source));
        }
        return;
    }

    AppFixture app;
    app.writeStandardSet();
    app.writeDocument(QStringLiteral("giro.vl"), kPlain);
    app.writeFile(QStringLiteral("zettelhort.ini"), kSettings);
    const QMap<QString, QByteArray> before = Snapshot(app.folder());
    const QString file = reader == Reader::ShownDocument ? QStringLiteral("giro.vl")
        : reader == Reader::Settings                     ? QStringLiteral("zettelhort.ini")
                                                         : QStringLiteral("zettelhort.ovl");
    std::optional<InjectedFault> injected;
    injected.emplace(fault, app.folder(), file, 0, kBadByte);

    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    QVERIFY(injected->hits() > 0);

    switch (reader) {
    case Reader::KeyFile:
        if (fails) {
            // No login and no first start: the program ends after the box.
            QVERIFY(!app.started);
            QCOMPARE(app.dialogs.modalCount, 0);
            QCOMPARE(MessageTexts(app.dialogs), QStringList{QStringLiteral("E/A-Fehler 5.")});
        } else {
            QVERIFY(app.started);
            QCOMPARE(window.session().Role, 2);
        }
        break;
    case Reader::ShownDocument:
        QVERIFY(app.started);
        if (fails) {
            QCOMPARE(
                MessageTexts(app.dialogs),
                QStringList{
                    QStringLiteral("Datei %1 kann nicht gelesen werden: E/A-Fehler.").arg(app.path(file))});
            // Nothing shown, and nothing that could be saved over the file.
            QCOMPARE(app.memoText(), QString());
            QVERIFY(!ControlOf(window, "btedit")->isEnabled());
            QVERIFY(!ControlOf(window, "btsave")->isEnabled());
        } else {
            QVERIFY(app.dialogs.messages.isEmpty());
            QCOMPARE(app.memoText(),
                     QStringLiteral("Konto 4711 bei der Sparkasse\nPIN 1234\nTAN-Liste im Safe\n"));
        }
        break;
    case Reader::Settings:
        QVERIFY(app.started);
        // Unreadable settings read as none, and the start says so: the tabs stay at the top...
        QCOMPARE(MessageTexts(app.dialogs),
                 fails ? QStringList{QStringLiteral("Datei %1 kann nicht gelesen werden: E/A-Fehler.")
                                         .arg(app.path(file))}
                       : QStringList());
        QCOMPARE(ControlOf(window, "filenamebottom")->isChecked(), !fails);
        // ...and a close request does not replace the unread file.
        app.dialogs.messages.clear();
        app.dialogs.messageAnswers.push_back(1);
        QCOMPARE(window.close(), !fails);
        if (fails)
            QCOMPARE(
                MessageTexts(app.dialogs),
                QStringList{
                    QStringLiteral("In %1 kann nicht geschrieben werden: E/A-Fehler.").arg(app.path(file))});
        break;
    default: break;
    }
    injected.reset();
    if (fails)
        QVERIFY(Snapshot(app.folder()) == before);
}

void ReadFaultsTest::commandLine_data()
{
    QTest::addColumn<CliReader>("reader");
    QTest::addColumn<Fault>("fault");
    const std::pair<CliReader, const char*> readers[] = {
        {CliReader::Show, "show"}, {CliReader::Import, "import --delete"}, {CliReader::KeyFile, "key file"}};
    for (const auto& [reader, name] : readers) {
        QTest::addRow("%s, read fails", name) << reader << Fault::ReadFails;
        QTest::addRow("%s, short reads", name) << reader << Fault::ShortReads;
    }
}

// zettelhort-cli with the faults preloaded, for every file of one folder.
void ReadFaultsTest::commandLine()
{
    QFETCH(CliReader, reader);
    QFETCH(Fault, fault);
    const bool fails = fault == Fault::ReadFails;

    CliHome home;
    QVERIFY(home.isValid() && home.init());
    home.writeDocument(QStringLiteral("giro.vl"),
                       SplitLines(std::string_view(kPlain.constData(), kPlain.size())));
    QTemporaryDir outside;
    const QString source = outside.filePath(QStringLiteral("bank.txt"));
    WritePlainFile(source, kPlain);
    const QMap<QString, QByteArray> before = Snapshot(home.path());

    QStringList arguments{QStringLiteral("--program-dir"), home.path(), QStringLiteral("--password-stdin")};
    QString faulty = home.path();
    QString faultyFile = home.path(QStringLiteral("zettelhort.ovl"));
    switch (reader) {
    case CliReader::Show:
        arguments << QStringLiteral("show") << QStringLiteral("giro");
        faultyFile = home.path(QStringLiteral("giro.vl"));
        break;
    case CliReader::Import:
        arguments << QStringLiteral("import") << source << QStringLiteral("--delete");
        faulty = outside.path();
        faultyFile = source;
        break;
    case CliReader::KeyFile: arguments << QStringLiteral("tree"); break;
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZH_FAULT_PRELOAD_PATH));
    ArmInEnvironment(environment, fault, faulty, QFileInfo(faultyFile).fileName(), kBadByte);
    // The sanitizer run's runtime would refuse to come after the preloaded module.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZH_CLI_PATH), arguments);
    QVERIFY(process.waitForStarted());
    process.write(PasswordOf(2) + "\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError());

    if (!fails) {
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        if (reader == CliReader::Show)
            QCOMPARE(out, QByteArray("Konto 4711 bei der Sparkasse\nPIN 1234\nTAN-Liste im Safe\n"));
        if (reader == CliReader::Import) {
            QCOMPARE(QByteArray::fromStdString(JoinLines(home.readDocument(QStringLiteral("bank.vl")))),
                     kPlain);
            QVERIFY(!QFile::exists(source));
        }
        return;
    }
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(out.isEmpty());  // no part of the document
    const QString expected = reader == CliReader::KeyFile
        ? QStringLiteral("zettelhort-cli: E/A-Fehler 5.\n")
        : QStringLiteral("zettelhort-cli: Datei %1 kann nicht gelesen werden: E/A-Fehler.\n").arg(faultyFile);
    QCOMPARE(err, expected);
    QVERIFY(Snapshot(home.path()) == before);  // no document imported
    QVERIFY(QFile::exists(source));            // and the plain file kept
}

QTEST_MAIN(ReadFaultsTest)
#include "tst_read_faults.moc"
