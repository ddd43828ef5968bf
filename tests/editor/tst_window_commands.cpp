// The main window's commands that live beside it: the catalogue editor, the
// document commands and the folder commands, run as the program wires them.

#include "editor_controls.h"
#include "program_fixture.h"

#include "app/program_commands.h"
#include "catalogue/ui/catalogue_editor.h"
#include "platform/backups.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace zh;
using namespace zh::test;

namespace {

// Runs the wired program on a prepared folder and checks what each command leaves behind in files,
// tabs, tree and session. A test fills the fixture's folder before its Program logs in, queues the
// answers the command will ask for, triggers the action and then reads the prompts and messages
// that f.dialogs recorded. Tests of refusals also call the window's handler or the functions from
// ProgramCommands() directly, which goes past a hidden or disabled button. SelectTab picks a
// document by its tab caption and comes after a click on the tree entry, since the entry decides
// which tabs there are.
void SelectTab(TFmain& window, const QString& caption)
{
    window.tabs()->setCurrentIndex(int(window.tabCaptions().indexOf(caption)));
}

}  // namespace

// A slot whose name ends in _data fills a table for the slot named before the suffix, which Qt
// Test then runs once for each row. Every run builds its own AppFixture, so rows do not see each
// other's files or messages.
class WindowCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void editorOpensAndTreeIsReadAgain();
    void editorRefusedToReader();
    void newDocumentInPattern_data();
    void newDocumentInPattern();
    void newDocumentRetriesOnExistingName();
    void newDocumentNameMayNotLeaveDataDirectory();
    void newDocumentOnlyOnShownPatternEntry_data();
    void newDocumentOnlyOnShownPatternEntry();
    void rename_data();
    void rename();
    void deleteDocument_data();
    void deleteDocument();
    void deleteRefusedWithoutBackup();
    void changeFolder();
    void changeFolderOutsideProgramFolderRefused();
    void createFolderOpensEditor();
    void createFolderBelowExistingFolder_data();
    void createFolderBelowExistingFolder();
    void createFolderRefusals_data();
    void createFolderRefusals();
    void commandsRefuseLowerRoles();
};

void WindowCommandsTest::editorOpensAndTreeIsReadAgain()
{
    AppFixture f;
    f.writeStandardSet();
    Program program(f);
    QVERIFY(program.started());
    QVERIFY(ControlOf(*program, "bteditbaum")->isVisible());
    QCOMPARE(ControlOf(*program, "bteditbaum")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    const QString shown = program.memoText();

    // Stays null if no dialog opens or if the dialog is of another type, as qobject_cast then
    // gives null; the check after the trigger catches both.
    Tfedit* seen = nullptr;
    f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        seen = qobject_cast<Tfedit*>(&dialog);
        if (!seen)
            return int(QDialog::Rejected);
        // The text is queued before Zweigplus is triggered, because the command asks for the
        // heading's name at once.
        f.dialogs.textAnswers.push_back(QStringLiteral("Arbeit"));
        ControlsOf(*seen).Zweigplus->trigger();
        return int(QDialog::Rejected);  // closed by its close box
    });
    ControlOf(*program, "bteditbaum")->trigger();

    QVERIFY(seen);
    // The editor was closed with Rejected, yet the new heading is there: headings are kept without
    // an accepting button, and the window reads the catalogue again whatever the dialog returns.
    QCOMPARE(program.headings(), QStringList({"Arbeit", "Banken", "Internet"}));
    QVERIFY(program->tree()->selectedItems().isEmpty());
    QCOMPARE(program.memoText(), shown);  // the tabs and the memo keep their document
}

void WindowCommandsTest::editorRefusedToReader()
{
    AppFixture f;
    f.writeStandardSet();
    Program program(f, kReadPassword);
    QVERIFY(!ControlOf(*program, "bteditbaum")->isVisible());

    // The hidden action is passed over by calling its handler. The modal count must stay at one
    // after this call and after the direct command, and the two together leave a single message.
    program->bteditbaumClick();
    QCOMPARE(f.dialogs.modalCount, 1);  // the login only
    // Called past the hidden command, the command refuses on its own.
    ProgramCommands().editCatalogue(*program);
    QCOMPARE(f.dialogs.modalCount, 1);
    QCOMPARE(f.dialogs.messages.size(), 1);
}

// The part of the pattern before the star is the fixed beginning of the name, and the typed text
// follows it: karte* with 3 gives karte3.vl. For *.vl that beginning is empty, so the prompt shows
// nothing after "mit". An empty answer is accepted as well and leaves the beginning alone,
// karte.vl.
void WindowCommandsTest::newDocumentInPattern_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created");
    QTest::newRow("karte*") << QByteArray("karte*") << "Name (beginnt mit karte)"
                            << "3"
                            << "karte3.vl";
    QTest::newRow("*.vl") << QByteArray("*.vl") << "Name (beginnt mit )"
                          << "neu"
                          << "neu.vl";
    QTest::newRow("empty name") << QByteArray("karte*") << "Name (beginnt mit karte)"
                                << ""
                                << "karte.vl";
}

void WindowCommandsTest::newDocumentInPattern()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QString, prompt);
    QFETCH(QString, typed);
    QFETCH(QString, created);
    AppFixture f;
    f.writeStandardSet();
    // Replaces the catalogue of the standard set before the program reads it: one heading with a
    // plain entry, numbered 0, and the entry Karten, numbered 1, whose document is the pattern of
    // the row.
    f.writeCatalogue("[A]\r\nRoot=Banken\r\n0b=Girokonto\r\n0d=giro.vl\r\n1b=Karten\r\n1d=" + pattern +
                     "\r\n");
    Program program(f);
    program.click(QStringLiteral("Karten"));
    QVERIFY(ControlOf(*program, "btDateineu")->isEnabled());

    f.dialogs.textAnswers.push_back(typed);
    ControlOf(*program, "btDateineu")->trigger();

    QCOMPARE(f.dialogs.inputs.size(), 1);
    QCOMPARE(f.dialogs.inputs[0].caption, QStringLiteral("Neue Datei anlegen"));
    QCOMPARE(f.dialogs.inputs[0].prompt, prompt);
    QCOMPARE(f.dialogs.inputs[0].text, QString());
    QVERIFY(QFile::exists(f.path(created)));
    // A new document is a file of zero bytes, not the encrypted form of an empty text.
    QCOMPARE(f.readFile(created), QByteArray());
    // The tab caption is the file name without its last suffix, so karte3.vl appears as karte3.
    QVERIFY(program->tabCaptions().contains(QFileInfo(created).completeBaseName()));
}

void WindowCommandsTest::newDocumentRetriesOnExistingName()
{
    AppFixture f;
    f.writeStandardSet();
    Program program(f);
    program.click(QStringLiteral("Karten"));
    const QByteArray karte1 = f.readFile(QStringLiteral("karte1.vl"));

    // The first answer makes karte1.vl, which exists, so the command asks again; the nullopt
    // cancels that second prompt. Without a cancel the loop would want yet another name.
    f.dialogs.textAnswers = {QStringLiteral("1"), std::nullopt};
    ControlOf(*program, "btDateineu")->trigger();

    QCOMPARE(MessageTexts(f.dialogs), QStringList{"Die Datei existiert schon, bitte neuen Namen eingeben!"});
    QCOMPARE(f.dialogs.messages[0].caption, QStringLiteral("Zettelhort"));
    QCOMPARE(f.dialogs.inputs.size(), 2);
    // The refused name is offered again for correction instead of an empty field.
    QCOMPARE(f.dialogs.inputs[1].text, QStringLiteral("1"));
    QCOMPARE(f.readFile(QStringLiteral("karte1.vl")), karte1);
    QCOMPARE(program->tabCaptions(), QStringList({"karte1", "karte2"}));
}

void WindowCommandsTest::newDocumentNameMayNotLeaveDataDirectory()
{
    AppFixture f;
    f.writeStandardSet();
    Program program(f);
    program.click(QStringLiteral("Karten"));

    // Joined to the beginning, this is karte/../../weg.vl: the first .. only undoes karte, the
    // second climbs out of the data folder. A check that looked for a leading .. would not notice
    // it.
    f.dialogs.textAnswers = {QStringLiteral("/../../weg")};
    ControlOf(*program, "btDateineu")->trigger();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].icon, MessageIcon::Error);
    QVERIFY(!QFile::exists(f.folder() + QStringLiteral("karte/../../weg.vl")));
    QCOMPARE(program->tabCaptions(), QStringList({"karte1", "karte2"}));
}

void WindowCommandsTest::newDocumentOnlyOnShownPatternEntry_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("selected");
    // In the tree, Karten stands between Girokonto and Verloren, so one arrow key in either
    // direction lands on an entry that names a single document.
    QTest::newRow("down to a plain entry") << Qt::Key_Down << "Verloren";
    QTest::newRow("up to a plain entry") << Qt::Key_Up << "Girokonto";
}

void WindowCommandsTest::newDocumentOnlyOnShownPatternEntry()
{
    QFETCH(Qt::Key, key);
    QFETCH(QString, selected);
    AppFixture f;
    f.writeStandardSet();
    Program program(f);
    program.click(QStringLiteral("Karten"));
    QVERIFY(ControlOf(*program, "btDateineu")->isEnabled());

    // The arrow key moves the current item without a click. The command has to be disabled on this
    // path too, or it would act on a pattern entry that is no longer the selected one.
    QTest::keyClick(program->tree(), key);
    QCOMPARE(program->tree()->currentItem()->text(0), selected);
    QVERIFY(!ControlOf(*program, "btDateineu")->isEnabled());
    const QStringList files = QDir(f.folder()).entryList(QDir::Files);
    // Neither the handler nor the command, called past the button, creates anything.
    f.dialogs.textAnswers = {QStringLiteral("x"), QStringLiteral("y")};
    program->btDateineuClick();
    ProgramCommands().newDocument(*program);
    // Answers were waiting, so a prompt would have gone through and been recorded; an empty list
    // shows that neither call got as far as asking.
    QVERIFY(f.dialogs.inputs.isEmpty());
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), files);
    // A click on the pattern entry enables it again.
    program.click(QStringLiteral("Karten"));
    QVERIFY(ControlOf(*program, "btDateineu")->isEnabled());
}

void WindowCommandsTest::rename_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QStringList>("tabsAfter");
    QTest::addColumn<QString>("status");
    // karte9 still fits the pattern karte*, so the rebuilt tabs show it, now after karte2.
    QTest::newRow("in a pattern entry") << "Karten"
                                        << "karte1"
                                        << "karte9" << true << QStringList{"karte2", "karte9"} << "";
    QTest::newRow("onto an existing document") << "Karten"
                                               << "karte1"
                                               << "karte2" << false << QStringList{"karte1", "karte2"} << "";
    // The catalogue entry names giro.vl itself and is not changed by the renaming. The tab
    // therefore keeps its caption, and the status line reports that giro.vl does not exist.
    QTest::newRow("a directly named document")
        << "Girokonto"
        << "giro"
        << "konto" << true << QStringList{"giro"} << "Datei \"giro.vl\" existiert nicht";
    QTest::newRow("out of the data directory") << "Girokonto"
                                               << "giro"
                                               << "../giro" << false << QStringList{"giro"} << "";
}

void WindowCommandsTest::rename()
{
    QFETCH(QString, entry);
    QFETCH(QString, tab);
    QFETCH(QString, newName);
    QFETCH(bool, renamed);
    QFETCH(QStringList, tabsAfter);
    QFETCH(QString, status);
    AppFixture f;
    f.writeStandardSet();
    Program program(f);
    program.click(entry);
    SelectTab(*program, tab);
    const QByteArray old = f.readFile(tab + ".vl");
    // Both files are read before the command runs. After a refusal the target must still hold
    // these bytes, which shows that an existing karte2 was not overwritten by karte1.
    const QByteArray other = f.readFile(newName + ".vl");

    f.dialogs.textAnswers.push_back(newName);
    ControlOf(*program, "mnRename")->trigger();

    QCOMPARE(f.dialogs.inputs[0].caption, QStringLiteral("Datei umbenennen"));
    QCOMPARE(f.dialogs.inputs[0].prompt, QStringLiteral("Neuer Name"));
    QCOMPARE(MessageTexts(f.dialogs),
             renamed ? QStringList() : QStringList{"Umbenennung konnte nicht durchgeführt werden!"});
    QCOMPARE(QFile::exists(f.path(tab + ".vl")), !renamed);
    QCOMPARE(f.readFile(newName + ".vl"), renamed ? old : other);
    QCOMPARE(program->tabCaptions(), tabsAfter);
    QCOMPARE(program->statusText(2), status);
}

// The answer is a button index, 0 for Yes and 1 for No. An empty settings value means that no ini
// file is written, and the row with Yes then expects one backup; with Sicherungen=0 the document
// goes without a copy.
void WindowCommandsTest::deleteDocument_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("backups");
    QTest::newRow("no") << 1 << QByteArray() << false << 0;
    QTest::newRow("yes keeps a backup") << 0 << QByteArray() << true << 1;
    QTest::newRow("yes without backups") << 0 << QByteArray("[Optionen]\r\nSicherungen=0\r\n") << true << 0;
}

void WindowCommandsTest::deleteDocument()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, settings);
    QFETCH(bool, deleted);
    QFETCH(int, backups);
    AppFixture f;
    f.writeStandardSet();
    // Written before the program starts, so that the setting is in place from the beginning of the
    // run.
    if (!settings.isEmpty())
        f.writeFile(QStringLiteral("zettelhort.ini"), settings);
    const QByteArray stored = f.readFile(QStringLiteral("karte2.vl"));
    Program program(f);
    program.click(QStringLiteral("Karten"));
    // The second tab is chosen on purpose: after No it must still be selected, after Yes the view
    // falls back to karte1, and the two outcomes can be told apart.
    SelectTab(*program, QStringLiteral("karte2"));
    const QString shown = program.memoText();

    f.dialogs.messageAnswers.push_back(answer);
    ControlOf(*program, "MnDelete")->trigger();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].caption, QStringLiteral("Bestätigung"));
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Wollen Sie wirklich die Datei \"karte2\" löschen"));
    QCOMPARE(QFile::exists(f.path(QStringLiteral("karte2.vl"))), !deleted);
    QCOMPARE(program->tabCaptions(), deleted ? QStringList{"karte1"} : QStringList({"karte1", "karte2"}));
    // No leaves the view as it was; Yes builds the tabs again and shows the first.
    QCOMPARE(program->selectedTabCaption(), deleted ? QStringLiteral("karte1") : QStringLiteral("karte2"));
    QCOMPARE(program.memoText(), deleted ? QStringLiteral("Karte eins\n") : shown);
    // The deleted document stays in Sicherung byte for byte while backups are kept.
    const std::vector<Backup> kept = ListBackups(f.path(QStringLiteral("Sicherung")));
    QCOMPARE(int(kept.size()), backups);
    // The count was compared just above and a mismatch has already left the test, so kept[0]
    // exists here.
    if (backups > 0) {
        QCOMPARE(kept[0].original, QStringLiteral("karte2.vl"));
        QFile copy(kept[0].path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), stored);
    }
}

void WindowCommandsTest::deleteRefusedWithoutBackup()
{
    AppFixture f;
    f.writeStandardSet();
    // A file where the backup folder would go: no copy can be made.
    f.writeFile(QStringLiteral("Sicherung"), "kein Ordner");
    Program program(f);
    program.click(QStringLiteral("Karten"));
    SelectTab(*program, QStringLiteral("karte2"));

    // Yes to the confirmation. The second message is then the failed backup, and it must stop the
    // deletion: the document and its tab remain.
    f.dialogs.messageAnswers.push_back(0);
    ControlOf(*program, "MnDelete")->trigger();

    QCOMPARE(f.dialogs.messages.size(), 2);
    QVERIFY2(f.dialogs.messages[1].text.startsWith(
                 QStringLiteral("Die Sicherung von %1 kann nicht angelegt werden")
                     .arg(QDir::toNativeSeparators(f.path(QStringLiteral("karte2.vl"))))),
             qPrintable(f.dialogs.messages[1].text));
    QVERIFY(QFile::exists(f.path(QStringLiteral("karte2.vl"))));
    QCOMPARE(program->tabCaptions(), QStringList({"karte1", "karte2"}));
}

void WindowCommandsTest::changeFolder()
{
    AppFixture f;
    f.writeStandardSet();
    QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("leer")));
    Program program(f);
    program.click(QStringLiteral("Girokonto"));
    const QString shown = program.memoText();

    // The answer has no separator at the end; the session's DataDir gets one, in native form, so
    // that file names can be appended to it directly, as with content.txt below.
    f.dialogs.folderAnswers.push_back(f.path(QStringLiteral("leer")));
    ControlOf(*program, "btdir")->trigger();

    QCOMPARE(f.dialogs.folderRequests.size(), 1);
    QCOMPARE(f.dialogs.folderRequests[0].title, QStringLiteral("Verzeichnis wählen"));
    QCOMPARE(f.dialogs.folderRequests[0].root, program->programFolder());
    const QString dataDir = QDir::toNativeSeparators(f.path(QStringLiteral("leer/")));
    QCOMPARE(program->session().DataDir, dataDir);
    QCOMPARE(program->session().CatalogueFile, dataDir + "content.txt");
    QCOMPARE(ControlOf(*program, "btdir")->toolTip(), dataDir);
    // The new folder has no catalogue, so the tree is empty, while the memo goes on showing the
    // document that was open before the change.
    QCOMPARE(program->tree()->topLevelItemCount(), 0);
    QCOMPARE(program.memoText(), shown);
    QVERIFY(!QFile::exists(program->session().CatalogueFile));  // no catalogue is created
}

void WindowCommandsTest::changeFolderOutsideProgramFolderRefused()
{
    AppFixture f;
    f.writeStandardSet();
    // A folder of its own outside the fixture's folder, deleted again when the object goes out of
    // scope.
    QTemporaryDir elsewhere;
    Program program(f);
    const QString dataDir = program->session().DataDir;

    f.dialogs.folderAnswers.push_back(elsewhere.path());
    ControlOf(*program, "btdir")->trigger();
    QCOMPARE(f.dialogs.messages.size(), 1);
    // The refusal comes before anything is switched: the data folder and the tree are those of the
    // start.
    QCOMPARE(program->session().DataDir, dataDir);
    QCOMPARE(program.headings(), QStringList({"Banken", "Internet"}));
}

void WindowCommandsTest::createFolderOpensEditor()
{
    AppFixture f;
    f.writeStandardSet();
    Program program(f, kAdminPassword);
    QVERIFY(ControlOf(*program, "btverzneu")->isVisible());

    QString editorCatalogue;
    // -1 is no possible node count, so the later comparison with 0 also proves that the editor was
    // opened, and on an empty catalogue.
    int editorNodes = -1;
    f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& editor = static_cast<Tfedit&>(dialog);
        editorNodes = editor.nodeCount();
        f.dialogs.textAnswers.push_back(QStringLiteral("Neu"));
        ControlsOf(editor).Zweigplus->trigger();
        // Read while the editor is still open: the file already holds the new heading, so it is
        // written when the heading is added and not when the dialog closes.
        editorCatalogue = QString::fromLatin1(f.readFile(QStringLiteral("daten2/content.txt")));
        return int(QDialog::Rejected);
    });
    f.dialogs.textAnswers.push_back(QStringLiteral("daten2"));
    ControlOf(*program, "btverzneu")->trigger();

    QCOMPARE(f.dialogs.inputs[0].caption, QStringLiteral("Neues Verzeichnis"));
    QCOMPARE(f.dialogs.inputs[0].prompt, QStringLiteral("Verzeichnisname"));
    const QString dataDir = QDir::toNativeSeparators(f.path(QStringLiteral("daten2/")));
    QCOMPARE(program->session().DataDir, dataDir);
    QCOMPARE(program->session().CatalogueFile, dataDir + "content.txt");
    QCOMPARE(ControlOf(*program, "btdir")->toolTip(), dataDir);
    QCOMPARE(editorNodes, 0);
    QCOMPARE(editorCatalogue, QStringLiteral("[A]\r\nRoot=Neu\r\n"));
    QCOMPARE(program.headings(), QStringList{"Neu"});
}

void WindowCommandsTest::createFolderBelowExistingFolder_data()
{
    QTest::addColumn<QString>("name");  // <program>: the program folder
    QTest::addColumn<QString>("made");  // below the program folder
    QTest::newRow("in an existing folder") << "archiv/sub"
                                           << "archiv/sub";
    // The absolute path is known only at run time, hence the placeholder. The rest follows it
    // without a slash, so it counts on programFolder() ending in a separator.
    QTest::newRow("absolute, in the program folder") << "<program>archiv/neu"
                                                     << "archiv/neu";
}

void WindowCommandsTest::createFolderBelowExistingFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, made);
    AppFixture f;
    f.writeStandardSet();
    // The parent folder has to exist beforehand; the command adds just the last part of the path.
    QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("archiv")));
    Program program(f, kAdminPassword);

    f.dialogs.textAnswers.push_back(name.replace(QStringLiteral("<program>"), program->programFolder()));
    ControlOf(*program, "btverzneu")->trigger();
    const QString dataDir = QDir::toNativeSeparators(f.path(made + QLatin1Char('/')));
    QCOMPARE(program->session().DataDir, dataDir);
    QVERIFY(QFileInfo(dataDir).isDir());
    QCOMPARE(f.dialogs.modalCount, 2);  // the login, then the catalogue editor
}

void WindowCommandsTest::createFolderRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("exists already") << "daten2";
    QTest::newRow("out of the program folder") << "../daneben";
    // archiv exists, so this path starts inside: archiv/.. is the program folder again, and the
    // next .. leaves it. The resolved path has to be judged, not its beginning.
    QTest::newRow("out through an existing folder") << "archiv/../../daneben";
    QTest::newRow("absolute, outside the program folder") << "<program>../daneben";
    // Missing parents are not created on the way, so fehlt/daten is refused although it lies
    // inside the program folder.
    QTest::newRow("parent missing") << "fehlt/daten";
    QTest::newRow("a character a file name cannot hold") << "archiv/da*ten";
}

void WindowCommandsTest::createFolderRefusals()
{
    QFETCH(QString, name);
    AppFixture f;
    f.writeStandardSet();
    // Makes the name of the first row a duplicate; archiv is the existing parent that two other
    // rows go through.
    QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("daten2")));
    QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("archiv")));
    Program program(f, kAdminPassword);
    name.replace(QStringLiteral("<program>"), program->programFolder());
    const QString dataDir = program->session().DataDir;

    f.dialogs.textAnswers.push_back(name);
    ControlOf(*program, "btverzneu")->trigger();
    // Nothing happens, and nothing is reported.
    QCOMPARE(program->session().DataDir, dataDir);
    QCOMPARE(f.dialogs.modalCount, 1);  // the login only
    QVERIFY(f.dialogs.messages.isEmpty());
    // The three outward rows lead to this same place beside the program folder, so one check
    // covers them.
    QVERIFY(!QFileInfo::exists(f.folder() + QStringLiteral("../daneben")));
    QVERIFY(!QFileInfo::exists(f.folder() + QStringLiteral("archiv/da*ten")));
}

void WindowCommandsTest::commandsRefuseLowerRoles()
{
    AppFixture f;
    f.writeStandardSet();
    Program program(f, kAuthorPassword);
    program.click(QStringLiteral("Karten"));
    // The commands take the window as an argument, so this one set serves both the author's
    // program and the reader's below.
    const WindowCommands commands = ProgramCommands();

    f.dialogs.textAnswers = {QStringLiteral("daten3")};
    commands.createFolder(*program);  // the administrator's
    // The refusal is reported before any question: one message, no prompt, and the queued folder
    // name stays unused.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.inputs.isEmpty());
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("daten3"))));

    // A second fixture gives the reader a folder and dialog records of its own, so the counts
    // below start at zero.
    AppFixture g;
    g.writeStandardSet();
    Program reader(g, kReadPassword);
    reader.click(QStringLiteral("Karten"));
    g.dialogs.textAnswers = {QStringLiteral("x"), QStringLiteral("y")};
    commands.newDocument(*reader);
    commands.renameDocument(*reader);
    commands.deleteDocument(*reader);
    // Each of the three commands checks the role itself and reports once. For the deletion this
    // also means that no confirmation was asked in addition.
    QCOMPARE(g.dialogs.messages.size(), 3);
    QVERIFY(g.dialogs.inputs.isEmpty());
    QCOMPARE(reader->tabCaptions(), QStringList({"karte1", "karte2"}));
}

QTEST_MAIN(WindowCommandsTest)
#include "tst_window_commands.moc"
