// The window and the catalogue editor in a folder of the sealed format: the
// committed folder that a script made from docs/document-format.md shown by
// mouse; a document that does not check shown as damaged and never saved
// over; a document renamed by hand shown with a note; what the window and the
// editor write (save, save under a new name, new document, rename, import)
// checked by that script; the search skipping a damaged document; the
// password change keeping the key file's version 2.

#include "app_fixture.h"
#include "editor_controls.h"

#include "access/key_file.h"
#include "access/renewed_key_file.h"
#include "access/ui/security_dialog.h"
#include "app/program_commands.h"
#include "app/search_panel.h"
#include "crypto/document.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "session/session.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using namespace zh;
using namespace zh::test;

namespace {

const QString kFolder = QStringLiteral(ZH_SEALED_FOLDER);
const QByteArray kGiroPlain = "Girokonto \xdc"
                              "berweisung\r\nPIN Karte: 1234\r\nTAN-Liste: 17 42 99\r\n";
const QByteArray kKartePlain = "Kreditkarte 4000 1234 5678 9010, g\xfc"
                               "ltig bis 12/29";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The committed sealed folder as the program folder, the window with the
// program's own commands, logged in with `password`.
TFmain& StartSealed(AppFixture& app, const QByteArray& password)
{
    for (const QString& name : QDir(kFolder).entryList(
             {QStringLiteral("*.vl"), QStringLiteral("*.ovl"), QStringLiteral("content.txt")}, QDir::Files))
        app.writeFile(name, ReadAll(kFolder + u'/' + name));
    QFile::setPermissions(app.path(QStringLiteral("zettelhort.ovl")), QFile::ReadOwner | QFile::WriteOwner);
    app.commands = ProgramCommands();
    app.scriptLogin(password);
    TFmain& window = app.start();
    [&] {
        QVERIFY(app.started);
        QVERIFY(app.showActive());
    }();
    return window;
}

// Whether the script written from the format's description alone opens the
// document with the key file and the password, finds `plain` in it and the
// document's file name as the name it was saved under.
bool ScriptVerifies(const AppFixture& app, const QString& document, const QByteArray& plain,
                    const QString& password = QStringLiteral("lesen"))
{
    QTemporaryFile expected;
    if (!expected.open() || expected.write(plain) != plain.size() || !expected.flush())
        return false;
    QProcess script;
    script.start(QStringLiteral("python3"),
                 {kFolder + QStringLiteral("/make_sealed_folder.py"), QStringLiteral("verify"),
                  app.path(QStringLiteral("zettelhort.ovl")), password, app.path(document),
                  expected.fileName()});
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit &&
        script.exitCode() == 0;
}

void ChooseTab(TFmain& window, const QString& caption)
{
    window.selectTab(caption);
    QCOMPARE(window.selectedTabCaption(), caption);
}

}  // namespace

class SealedWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheCommittedFolderByMouse();
    void doesNotCheckShownAsDamagedNeverSavedOver_data();
    void doesNotCheckShownAsDamagedNeverSavedOver();
    void renamedByHandShownWithANote();
    void windowWritesWhatTheScriptAccepts();
    void saveUnderNewNameSealsForThatName();
    void renameRefusesWhatDoesNotCheck();
    void editorWritesWhatTheScriptAccepts();
    void searchSkipsAndCountsDamaged();
    void passwordChangeKeepsVersion2_data();
    void passwordChangeKeepsVersion2();
    void convertedMeanwhileRefusesTheSaveKeepingTheText();
};

void SealedWindowTest::showsTheCommittedFolderByMouse()
{
    AppFixture app;
    TFmain& window = StartSealed(app, kReadPassword);
    app.mouseClickNode(QStringLiteral("Girokonto"));
    QCOMPARE(app.memoText(), QStringLiteral("Girokonto Überweisung\nPIN Karte: 1234\nTAN-Liste: 17 42 99\n"));
    app.mouseClickNode(QStringLiteral("Karten"));
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("karte1")});
    QCOMPARE(app.memoText(), QStringLiteral("Kreditkarte 4000 1234 5678 9010, gültig bis 12/29"));
    app.mouseClickNode(QStringLiteral("Leer"));
    QCOMPARE(app.memoText(), QString());
    QCOMPARE(window.statusText(1), QStringLiteral("Anzeige"));
    QCOMPARE(window.statusText(2), QString());
    QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(MessageTexts(app.dialogs).join(u'\n')));
}

// A changed byte, a document of lines (a downgrade) and an empty file (a
// document cut to nothing), found at the click or by the live view while the
// document is shown: the error box, no text, no editing, and the file stays.
void SealedWindowTest::doesNotCheckShownAsDamagedNeverSavedOver_data()
{
    QTest::addColumn<int>("change");  // the byte of giro.vl flipped; -1 a document of lines, -2 an empty file
    QTest::addColumn<bool>("whileShown");
    QTest::newRow("name byte") << 35 << false;
    QTest::newRow("text byte") << 60 << false;
    QTest::newRow("signature byte") << 170 << false;
    QTest::newRow("document of lines") << -1 << false;
    QTest::newRow("empty file") << -2 << false;
    QTest::newRow("text byte, live view") << 60 << true;
    QTest::newRow("empty file, live view") << -2 << true;
}

void SealedWindowTest::doesNotCheckShownAsDamagedNeverSavedOver()
{
    QFETCH(int, change);
    QFETCH(bool, whileShown);
    AppFixture app;
    TFmain& window = StartSealed(app, kAuthorPassword);
    QByteArray bytes = app.readFile(QStringLiteral("giro.vl"));
    if (change >= 0)
        bytes[change] = char(bytes[change] ^ 0x01);
    else if (change == -1)
        bytes = QByteArray::fromStdString(
            EncryptPlainText("PIN Karte: 1239\r\n", "Sequenz des versiegelten Ordners \x01\xfe\xe4"));
    else
        bytes.clear();
    if (whileShown) {
        app.mouseClickNode(QStringLiteral("Girokonto"));
        QVERIFY(app.memoText().startsWith(QStringLiteral("Girokonto")));
        WriteFileAtomically(app.path(QStringLiteral("giro.vl")), bytes);
        QEvent activate(QEvent::WindowActivate);  // as when the user comes back to the window
        QCoreApplication::sendEvent(&window, &activate);
    } else {
        app.writeFile(QStringLiteral("giro.vl"), bytes);
        app.mouseClickNode(QStringLiteral("Girokonto"));
    }

    QCOMPARE(MessageTexts(app.dialogs),
             QStringList(QStringLiteral("Das Dokument %1 ist beschädigt oder wurde verändert.")
                             .arg(QDir::toNativeSeparators(app.path(QStringLiteral("giro.vl"))))));
    QCOMPARE(app.memoText(), QString());
    QVERIFY(window.memo()->isReadOnly());
    QVERIFY(!ControlOf(window, "btedit1")->isEnabled());
    ControlOf(window, "btedit1")->trigger();
    QTest::keyClicks(window.memo(), QStringLiteral("x"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window.modified());
    QCOMPARE(app.readFile(QStringLiteral("giro.vl")), bytes);
}

// Renamed by hand, and so shown under a name it was not saved under: one note
// in the status bar, naming that name.
void SealedWindowTest::renamedByHandShownWithANote()
{
    AppFixture app;
    TFmain& window = StartSealed(app, kReadPassword);
    QVERIFY(QFile::rename(app.path(QStringLiteral("karte1.vl")), app.path(QStringLiteral("karte2.vl"))));
    app.mouseClickNode(QStringLiteral("Karten"));
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("karte2")});
    QCOMPARE(app.memoText(), QStringLiteral("Kreditkarte 4000 1234 5678 9010, gültig bis 12/29"));
    QCOMPARE(window.statusText(2),
             QStringLiteral("Das Dokument %1 wurde unter dem Namen \"karte1.vl\" gespeichert; es wurde "
                            "umbenannt oder vertauscht.")
                 .arg(QDir::toNativeSeparators(app.path(QStringLiteral("karte2.vl")))));
    QVERIFY(app.dialogs.messages.isEmpty());
}

// Save, a new document of a pattern entry and the rename: each document
// sealed for its own file name, so that the program's own rename leaves no note.
void SealedWindowTest::windowWritesWhatTheScriptAccepts()
{
    AppFixture app;
    TFmain& window = StartSealed(app, kAuthorPassword);
    app.mouseClickNode(QStringLiteral("Girokonto"));
    app.startEditing(QStringLiteral("neu"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window.modified());
    QVERIFY(ScriptVerifies(app, QStringLiteral("giro.vl"), kGiroPlain + "neu"));

    app.mouseClickNode(QStringLiteral("Karten"));
    app.dialogs.textAnswers.push_back(QStringLiteral("3"));
    ControlOf(window, "btDateineu")->trigger();
    QVERIFY(ScriptVerifies(app, QStringLiteral("karte3.vl"), QByteArray()));

    ChooseTab(window, QStringLiteral("karte1"));
    app.dialogs.textAnswers.push_back(QStringLiteral("karte9"));
    ControlOf(window, "mnRename")->trigger();
    QVERIFY(!QFile::exists(app.path(QStringLiteral("karte1.vl"))));
    QVERIFY(ScriptVerifies(app, QStringLiteral("karte9.vl"), kKartePlain));
    ChooseTab(window, QStringLiteral("karte9"));
    QCOMPARE(app.memoText(), QStringLiteral("Kreditkarte 4000 1234 5678 9010, gültig bis 12/29"));
    QCOMPARE(window.statusText(2), QString());
    QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(MessageTexts(app.dialogs).join(u'\n')));
}

// The document changed elsewhere while it was edited: the text saved under a
// new name is sealed for that name, not for the one it was shown under.
void SealedWindowTest::saveUnderNewNameSealsForThatName()
{
    AppFixture app;
    TFmain& window = StartSealed(app, kAuthorPassword);
    app.mouseClickNode(QStringLiteral("Girokonto"));
    app.startEditing(QStringLiteral("mein"));
    const QByteArray other = app.readFile(QStringLiteral("karte1.vl"));
    WriteFileAtomically(app.path(QStringLiteral("giro.vl")), other);
    app.dialogs.messageAnswers.push_back(0);  // "Unter neuem Namen speichern"
    app.dialogs.textAnswers.push_back(QStringLiteral("giro2"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window.modified());
    QCOMPARE(app.readFile(QStringLiteral("giro.vl")), other);
    QVERIFY(ScriptVerifies(app, QStringLiteral("giro2.vl"), kGiroPlain + "mein"));
}

// A document that does not check cannot be sealed anew under another name:
// the rename is refused and both names stay as they were.
void SealedWindowTest::renameRefusesWhatDoesNotCheck()
{
    AppFixture app;
    TFmain& window = StartSealed(app, kAuthorPassword);
    app.mouseClickNode(QStringLiteral("Karten"));
    QByteArray karte = app.readFile(QStringLiteral("karte1.vl"));
    karte[60] = char(karte[60] ^ 0x01);
    app.writeFile(QStringLiteral("karte1.vl"), karte);
    app.dialogs.textAnswers.push_back(QStringLiteral("karte9"));
    ControlOf(window, "mnRename")->trigger();
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList(QStringLiteral("Das Dokument %1 ist beschädigt oder wurde verändert.")
                             .arg(QDir::toNativeSeparators(app.path(QStringLiteral("karte1.vl"))))));
    QCOMPARE(app.readFile(QStringLiteral("karte1.vl")), karte);
    QVERIFY(!QFile::exists(app.path(QStringLiteral("karte9.vl"))));
}

// The catalogue editor's import and new document in a sealed folder.
void SealedWindowTest::editorWritesWhatTheScriptAccepts()
{
    AppFixture app;
    TFmain& window = StartSealed(app, kAuthorPassword);
    app.writeFile(QStringLiteral("neu.txt"), "Neue Zeile\nPIN 0000\n");
    Tfedit editor(app.dialogs, window.session());
    const auto clickLeer = [&] {
        for (QTreeWidgetItemIterator it(ControlsOf(editor).Tree); *it; ++it)
            if ((*it)->text(0) == u"Leer")
                ControlsOf(editor).Tree->setCurrentItem(*it);
        editor.TreeClick();
        ControlsOf(editor).tbedit->trigger();
    };
    clickLeer();
    ControlsOf(editor).delFile->setChecked(false);
    app.dialogs.fileAnswers.push_back(app.path(QStringLiteral("neu.txt")));
    ControlsOf(editor).BToeffnen->click();
    QVERIFY(ScriptVerifies(app, QStringLiteral("neu.vl"), "Neue Zeile\r\nPIN 0000\r\n"));

    clickLeer();
    app.dialogs.textAnswers.push_back(QStringLiteral("frisch"));
    ControlsOf(editor).btneu->click();
    QVERIFY(ScriptVerifies(app, QStringLiteral("frisch.vl"), QByteArray()));
    QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(MessageTexts(app.dialogs).join(u'\n')));
}

void SealedWindowTest::searchSkipsAndCountsDamaged()
{
    AppFixture app;
    QByteArray karte = ReadAll(kFolder + QStringLiteral("/karte1.vl"));
    karte[60] = char(karte[60] ^ 0x01);
    TFmain& window = StartSealed(app, kReadPassword);
    app.writeFile(QStringLiteral("karte1.vl"), karte);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    SearchPanel* panel = window.searchPanel();
    QVERIFY(panel);
    auto* text = ControlOf<QLineEdit>(*panel, "searchText");
    text->setText(QStringLiteral("1234"));
    QTest::keyClick(text, Qt::Key_Return);
    QTRY_VERIFY(!panel->running());
    const auto* results = ControlOf<QTreeWidget>(*panel, "searchResults");
    QCOMPARE(results->topLevelItemCount(), 1);
    QCOMPARE(results->topLevelItem(0)->text(1), QStringLiteral("giro.vl"));
    QCOMPARE(results->topLevelItem(0)->text(3), QStringLiteral("PIN Karte: 1234"));
    QVERIFY2(ControlOf<QLabel>(*panel, "searchSummary")->text().contains(u"1 Dokument wurde übersprungen"),
             qPrintable(ControlOf<QLabel>(*panel, "searchSummary")->text()));
}

void SealedWindowTest::passwordChangeKeepsVersion2_data()
{
    QTest::addColumn<bool>("renew");
    QTest::newRow("password change") << false;
    QTest::newRow("key renewal") << true;
}

// The editor's password change: the key file stays of version 2 with its
// signing key (a renewal of the key makes a new one), the documents still
// check with the new read password, and the run goes on saving sealed
// documents.
void SealedWindowTest::passwordChangeKeepsVersion2()
{
    QFETCH(bool, renew);
    AppFixture app;
    TFmain& window = StartSealed(app, kAdminPassword);
    const QByteArray before = app.readFile(QStringLiteral("zettelhort.ovl"));
    bool renewalOffered = false;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        renewalOffered = !security.renewKey->isHidden();
        security.renewKey->setChecked(renew);
        security.pwLesen->setText(QStringLiteral("lesen2"));
        security.pwAutor->setText(QStringLiteral("autor2"));
        security.pwAdmin->setText(QStringLiteral("admin2"));
        QTest::mouseClick(security.Button1, Qt::LeftButton);
        return security.result();
    });
    app.dialogs.messageAnswers = {0};  // the renewal's question
    {
        // As the window opens it: told of a renewal, it shows the document anew under the new key.
        Tfedit editor(app.dialogs, window.session(),
                      [&window](bool running) { window.keyRenewalRunning(running); });
        ControlsOf(editor).PWchange->trigger();
    }
    QVERIFY(renewalOffered);
    if (renew)
        QVERIFY(MessageTexts(app.dialogs).join(u'\n').contains(u"Kopieren Sie die neue Schlüsseldatei"));
    else
        QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(MessageTexts(app.dialogs).join(u'\n')));
    const QByteArray after = app.readFile(QStringLiteral("zettelhort.ovl"));
    QVERIFY(after != before);
    QCOMPARE(after.size(), 1067);
    QCOMPARE(after.mid(6, 1), QByteArray(1, '\x02'));
    QCOMPARE(after.mid(18, 1), before.mid(18, 1));  // the documents' format
    // The signing public key: kept by a password change, new after a renewal.
    QCOMPARE(after.mid(19, 32) != before.mid(19, 32), renew);
    QVERIFY(ScriptVerifies(app, QStringLiteral("giro.vl"), kGiroPlain, QStringLiteral("lesen2")));
    QVERIFY(!ScriptVerifies(app, QStringLiteral("giro.vl"), kGiroPlain, QStringLiteral("lesen")));

    app.mouseClickNode(QStringLiteral("Girokonto"));
    app.startEditing(QStringLiteral("danach"));
    // The renewal's progress window took the activation; the shortcut needs it back.
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(!window.modified(), qPrintable(MessageTexts(app.dialogs).join(u'\n')));
    QVERIFY(ScriptVerifies(app, QStringLiteral("giro.vl"), kGiroPlain + "danach", QStringLiteral("lesen2")));
}

// Another program converts the folder to documents of lines after the
// window's login: its next save writes nothing, says to log in again, and the
// typed text stays, still marked as changed.
void SealedWindowTest::convertedMeanwhileRefusesTheSaveKeepingTheText()
{
    AppFixture app;
    TFmain& window = StartSealed(app, kAuthorPassword);
    app.mouseClickNode(QStringLiteral("Girokonto"));

    // Not while anyone edits: the conversion waits for no editing lock.
    Session other;
    const ProgramPaths paths(app.path(QStringLiteral("zettelhort")));
    other.start(paths, ReadSettings(paths));
    std::optional<KeyFileContents> stored = other.readKeyFile();
    QVERIFY(stored);
    QString typed = QString::fromUtf8(kAdminPassword);
    Unlocked unlocked = other.unlock(*stored, typed);
    other.takeLogin(unlocked, *stored);
    Tpass pass;
    pass.Passwords = {QByteArray("lesen"), QByteArray("autor"), QByteArray("admin")};
    RenewedKeyFile converted = other.makeConvertedKeyFile(pass, 1, kMinimumKeyDerivationCost);
    other.carryOver(other.planKeyRenewal().request(false), converted);
    other.takeRenewedKeyFile(converted);
    const QByteArray convertedGiro = app.readFile(QStringLiteral("giro.vl"));

    app.startEditing(QStringLiteral("getippt"));
    app.dialogs.messageAnswers = {2};  // Abbrechen: back to editing
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(MessageTexts(app.dialogs).join(u'\n').contains(u"melden Sie sich erneut an"),
             qPrintable(MessageTexts(app.dialogs).join(u'\n')));
    QCOMPARE(app.readFile(QStringLiteral("giro.vl")), convertedGiro);
    QVERIFY(window.modified());
    QVERIFY(!window.memo()->isReadOnly());
    QVERIFY(window.memo()->toPlainText().endsWith(u"getippt"));
}

QTEST_MAIN(SealedWindowTest)
#include "tst_sealed_window.moc"
