// Every write that replaces a user's file, with a failure injected at each
// step of the replacement: the write stops part-way, the disk is full, the
// data cannot be synced, the rename fails, the temporary file cannot be
// created. Each time the old file is still whole and readable, the user is
// told, what was typed is still there, and no temporary file is left behind.
// The faults hold for root as well (see fault_injection.h).

#include "app_fixture.h"
#include "editor_controls.h"
#include "editor_fixture.h"
#include "fault_injection.h"

#include "access/key_file.h"
#include "access/ui/security_dialog.h"
#include "catalogue/catalogue.h"
#include "crypto/document.h"
#include "platform/busy_mark.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

using namespace zh;
using namespace zh::test;

namespace {

enum class Writer {
    DocumentSave,
    Import,
    ImportCatalogueStep,
    NewDocument,
    CatalogueWrite,
    KeyFile,
    Settings
};

// How the fault is made: the file size limit is the operating system's own;
// the others are injected into the system calls.
enum class Step {
    PartWay,
    DiskFull,
    SyncFails,
    RenameFails,
    TempNotCreated
};

// Every file of a folder with its bytes.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name == QLatin1String(".zhlock"))
            continue;  // the writers' empty lock file, which stays by design
        if (name == QLatin1String(".zhkey"))
            continue;  // the key mark, which the first write into a folder leaves by design
        QFile file(dir.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// Runs `act` with the fault in place for the files in `folder`, but for the
// first `sparedFiles` created there; a write stops part-way after `sizeLimit` bytes.
void WithFault(Step step, const QString& folder, int sparedFiles, unsigned long sizeLimit,
               const std::function<void()>& act)
{
    if (step == Step::PartWay) {
        FileSizeLimit limit(sizeLimit);
        act();
        return;
    }
    const Fault fault = step == Step::DiskFull ? Fault::DiskFull
        : step == Step::SyncFails              ? Fault::SyncFails
        : step == Step::RenameFails            ? Fault::RenameFails
                                               : Fault::TempNotCreated;
    InjectedFault injected(fault, folder, {}, sparedFiles);
    act();
    QVERIFY2(injected.hits() > 0, "the fault never struck");
}

// One writer, set up, run, and checked for what must survive.
struct Case {
    QString folder;                        // where the file is replaced
    QString file;                          // its name there
    int sparedFiles = 0;                   // files the command writes before the one the fault strikes
    unsigned long sizeLimit = 8;           // where a write stops part-way; every file written is longer
    std::function<void()> act;             // the user's command
    std::function<void()> retry;           // the command again, without the fault: it succeeds
    std::function<void()> retried;         // what it wrote
    std::function<void()> typedIsKept;     // what was typed is still there
    std::function<void()> oldIsReadable;   // the old file reads as before
    QMap<QString, QByteArray> madeBefore;  // files a step before the failing one made, and keeps
};

void TypeAtEnd(TFmain& window, const QString& text)
{
    window.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.memo(), text);
}

const QByteArray kGiroPlain = "Konto 4711\r\nPIN 1234\r\n";

}  // namespace

class FaultInjectionTest : public QObject {
    Q_OBJECT

private slots:
    void failedReplacementLosesNothing_data();
    void failedReplacementLosesNothing();
    void busyMarkRefusedAsDeniedIsWaitedFor();
};

void FaultInjectionTest::failedReplacementLosesNothing_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Step>("step");

    const std::pair<Writer, const char*> writers[] = {
        {Writer::DocumentSave, "document save"},
        {Writer::Import, "import"},
        {Writer::ImportCatalogueStep, "import, its catalogue write"},
        {Writer::NewDocument, "new document"},
        {Writer::CatalogueWrite, "catalogue write"},
        {Writer::KeyFile, "key file"},
        {Writer::Settings, "settings write"},
    };
    const std::pair<Step, const char*> steps[] = {
        {Step::PartWay, "write stops part-way"},
        {Step::DiskFull, "disk full"},
        {Step::SyncFails, "sync fails"},
        {Step::RenameFails, "rename fails"},
        {Step::TempNotCreated, "temporary file cannot be created"},
    };
    for (const auto& [writer, writerName] : writers)
        for (const auto& [step, stepName] : steps)
            QTest::addRow("%s, %s", writerName, stepName) << writer << step;
}

void FaultInjectionTest::failedReplacementLosesNothing()
{
    QFETCH(Writer, writer);
    QFETCH(Step, step);

    // Both fixtures live for the whole case; each case uses one of them.
    AppFixture app;
    EditorFixture editorFixture;
    QTemporaryDir outside;  // the plain file to import lies outside the data folder
    Case c;
    ScriptedDialogs* dialogs = nullptr;

    if (writer == Writer::DocumentSave || writer == Writer::Settings) {
        app.writeStandardSet();
        if (writer == Writer::Settings)
            app.writeFile(QStringLiteral("zettelhort.ini"),
                          "[System]\r\nData=\r\n[Optionen]\r\nDateiAnzeige=0\r\n");
        app.scriptLogin(kAuthorPassword);
        TFmain& window = app.start();
        QVERIFY(app.started);
        window.show();
        ControlOf(window, "btedit1")->trigger();
        window.memo()->setFocus();
        TypeAtEnd(window, QStringLiteral("neu getippt"));
        QVERIFY(window.modified());
        dialogs = &app.dialogs;
        c.folder = app.folder();
        c.typedIsKept = [&app, &window] {
            QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\nneu getippt"));
            QVERIFY(window.modified());
            QVERIFY(!window.memo()->isReadOnly());
            QVERIFY(ControlOf(window, "btsave")->isEnabled());
        };
        if (writer == Writer::DocumentSave) {
            c.file = QStringLiteral("giro.vl");
            c.act = [&window] { ControlOf(window, "btsave")->trigger(); };
            c.oldIsReadable = [&app] { QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kGiroPlain); };
            c.retry = c.act;
            c.retried = [&app] {
                QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kGiroPlain + "neu getippt");
            };
        } else {
            c.file = QStringLiteral("zettelhort.ini");
            ControlOf(window, "filenamebottom")->trigger();
            // The close is abandoned before the save question: no question is asked.
            c.act = [&window] { QVERIFY(!window.close()); };
            c.oldIsReadable = [&app] {
                QVERIFY(app.readFile(QStringLiteral("zettelhort.ini")).endsWith("DateiAnzeige=0\r\n"));
            };
            // Closing again writes the option and asks about the changes.
            c.retry = [&app, &window] {
                app.dialogs.messageAnswers.push_back(1);  // do not save
                QVERIFY(window.close());
            };
            c.retried = [&app] {
                QVERIFY(app.readFile(QStringLiteral("zettelhort.ini")).endsWith("DateiAnzeige=1\r\n"));
            };
        }
    } else {
        EditorFixture& f = editorFixture;
        f.writeCatalogue(kTwoHeadings);
        Tpass pass;
        pass.slot(1) = "lesen";
        pass.slot(2) = "autor";
        pass.slot(3) = "admin";
        WriteKeyFile(f.session.KeyFile, pass, f.session.KeySequence.view().toByteArray(), false);
        Tfedit& e = f.open(3);
        f.click(QStringLiteral("Mail"));
        ControlsOf(e).tbedit->trigger();
        ControlsOf(e).Name->setText(QStringLiteral("Post"));
        dialogs = &f.dialogs;
        c.folder = f.folder();
        c.file = QStringLiteral("content.txt");
        const QByteArray catalogue = f.catalogue();
        c.oldIsReadable = [&f, catalogue] {
            QCOMPARE(f.catalogue(), catalogue);
            QCOMPARE(ReadCatalogue(f.cataloguePath()).nodeCount(), 5);
        };
        c.typedIsKept = [&e] {
            QCOMPARE(ControlsOf(e).Name->text(), QStringLiteral("Post"));
            QVERIFY(e.editMode());
        };

        // Saving the fields again writes them.
        const auto saveAgain = [&e] { ControlsOf(e).EintragSpeichern->trigger(); };
        const auto entrySaved = [&f](const QByteArray& document) {
            return [&f, document] {
                QVERIFY(f.catalogue().contains("[B]\nRoot=Internet\n0b=Post\n0d=" + document + "\n"));
            };
        };

        switch (writer) {
        case Writer::ImportCatalogueStep:
        case Writer::Import: {
            const QString source = outside.filePath(QStringLiteral("bank.txt"));
            QFile plain(source);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write(kGiroPlain);
            plain.close();
            f.dialogs.fileAnswers.push_back(source);
            c.file = QStringLiteral("bank.vl");
            c.act = [&e] { ControlsOf(e).BToeffnen->click(); };
            if (writer == Writer::Import) {
                c.oldIsReadable = [&f, source, catalogue] {
                    QCOMPARE(f.catalogue(), catalogue);
                    QFile again(source);  // the plain file is kept while its document is not written
                    QVERIFY(again.open(QIODevice::ReadOnly));
                    QCOMPARE(again.readAll(), kGiroPlain);
                };
                break;
            }
            // The document is written and the plain file erased before the
            // catalogue write fails: the document is whole, and saving the
            // fields again enters it.
            c.file = QStringLiteral("content.txt");
            c.sparedFiles = 1;
            c.sizeLimit = 64;  // the document is shorter, the catalogue longer
            const std::string stored =
                EncryptPlainText(std::string_view(kGiroPlain.constData(), std::size_t(kGiroPlain.size())),
                                 std::string_view(f.session.KeySequence.constData(),
                                                  std::size_t(f.session.KeySequence.size())));
            c.madeBefore.insert(QStringLiteral("bank.vl"), QByteArray::fromStdString(stored));
            c.oldIsReadable = [&f, source, catalogue] {
                QCOMPARE(f.catalogue(), catalogue);
                QCOMPARE(f.decrypt(QStringLiteral("bank.vl")), kGiroPlain);
                QVERIFY(!QFile::exists(source));
            };
            c.retry = saveAgain;
            c.retried = entrySaved("bank.vl");
            break;
        }
        case Writer::NewDocument:
            f.dialogs.textAnswers.push_back(QStringLiteral("neu"));
            c.act = [&e] { ControlsOf(e).btneu->click(); };
            if (step == Step::TempNotCreated)
                c.file = QStringLiteral("neu.vl");
            // The empty document is made before the catalogue is written; it
            // stays when only that write fails, and the entry can be saved again.
            if (step != Step::TempNotCreated) {
                c.sparedFiles = 1;
                c.madeBefore.insert(QStringLiteral("neu.vl"), QByteArray());
                c.retry = saveAgain;
            } else {
                c.retry = [&f, &e] {
                    f.dialogs.textAnswers.push_back(QStringLiteral("neu"));
                    ControlsOf(e).btneu->click();
                };
            }
            c.retried = entrySaved("neu.vl");
            break;
        case Writer::CatalogueWrite:
            c.act = saveAgain;
            c.retry = saveAgain;
            c.retried = entrySaved("mail.vl");
            break;
        case Writer::KeyFile: {
            c.file = QStringLiteral("zettelhort.ovl");
            const QByteArray keySequence = f.session.KeySequence.view().toByteArray();
            f.dialogs.modalAnswers.push_back([](QDialog& dialog) {
                auto& security = static_cast<TFSecurity&>(dialog);
                security.pwLesen->setText(QStringLiteral("neu-lesen"));
                security.newkey->setChecked(true);
                security.Button1->click();
                return security.result();
            });
            c.act = [&e] { ControlsOf(e).PWchange->trigger(); };
            c.oldIsReadable = [&f, keySequence] {
                const std::optional<KeyFileContents> read = ReadKeyFile(f.session.KeyFile);
                QVERIFY(read);
                QCOMPARE(read->keySequence, keySequence);
                QCOMPARE(read->pass.slot(1), QByteArray("lesen"));
                QCOMPARE(f.session.KeySequence.view().toByteArray(),
                         keySequence);  // the renewed one is not taken into use
            };
            // The dialog has closed; the editor's fields are untouched.
            break;
        }
        default: break;
        }
    }

    // Every writer here replaces a file that is there, and keeps a backup of
    // it first: spared, so that the fault strikes the replacement itself,
    // whose failure then drops that backup again.
    if (writer != Writer::Settings && c.file != QStringLiteral("bank.vl") &&
        c.file != QStringLiteral("neu.vl"))
        ++c.sparedFiles;

    // The first write into a folder without a key mark makes the mark first:
    // spared too where the fault is meant for a later file.
    if ((writer == Writer::ImportCatalogueStep || writer == Writer::NewDocument) &&
        !QFile::exists(QDir(c.folder).filePath(QStringLiteral(".zhkey"))))
        ++c.sparedFiles;

    QMap<QString, QByteArray> expected = Snapshot(c.folder);
    for (auto it = c.madeBefore.cbegin(); it != c.madeBefore.cend(); ++it)
        expected.insert(it.key(), it.value());
    dialogs->messages.clear();

    WithFault(step, c.folder, c.sparedFiles, c.sizeLimit, c.act);
    if (QTest::currentTestFailed())
        return;

    // The old file whole and nothing else left behind: the folder as it was.
    QCOMPARE(Snapshot(c.folder).keys(), expected.keys());
    QVERIFY(Snapshot(c.folder) == expected);
    c.oldIsReadable();
    // The user is told, in the application's error box.
    QCOMPARE(dialogs->messages.size(), 1);
    const MessageRequest& box = dialogs->messages.front();
    QCOMPARE(box.icon, MessageIcon::Error);
    if (writer != Writer::KeyFile)
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(c.folder + c.file)), qPrintable(box.text));
    else if (step == Step::DiskFull)
        QCOMPARE(box.text, QStringLiteral("Zu wenig Speicherplatz."));
    c.typedIsKept();

    // Without the fault, the same command succeeds with what was typed.
    if (c.retry) {
        c.retry();
        QCOMPARE(dialogs->messages.size(), writer == Writer::Settings ? 2 : 1);  // plus the save question
        c.retried();
    }
}

// A mount that refuses to create an existing busy mark with EPERM, as sshfs
// does while its cache does not know the mark yet, must make a writer wait
// for the holder, not fail with "Zugriff verweigert".
void FaultInjectionTest::busyMarkRefusedAsDeniedIsWaitedFor()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString lockPath = folder.filePath(QStringLiteral(".zhlock"));
    const QString markPath = BusyMarkPath(lockPath);
    // A holder that never renews: the waiter breaks it once it has seen it
    // unchanged for the stale time.
    QFile mark(markPath);
    QVERIFY(mark.open(QIODevice::WriteOnly));
    QVERIFY(mark.write("user=anna\nhost=anderswo\npid=1\nlock=0123456789abcdef\n") > 0);
    mark.close();
    const BusyTiming saved = CurrentBusyTiming();
    SetBusyTimingForTesting({std::chrono::milliseconds(300), saved.renewEvery});
    bool held = false;
    QString failure;
    {
        const InjectedFault fault(Fault::ExistsAsDenied, folder.path(), QStringLiteral(".zhlock.busy"));
        try {
            const ExclusiveLock lock(lockPath, std::chrono::seconds(5));
            held = true;
        } catch (const FileError& error) {
            failure = QString::fromUtf8(error.what());
        }
        QVERIFY(fault.hits() > 0);
    }
    SetBusyTimingForTesting(saved);
    QVERIFY2(held, qPrintable(failure));
    QVERIFY(!QFile::exists(markPath));
}

QTEST_MAIN(FaultInjectionTest)
#include "tst_fault_injection.moc"
