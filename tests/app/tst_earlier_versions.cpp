// "Frühere Fassungen" and "Gelöschte Dokumente…": the backups of the shown
// document listed newest first, one shown decrypted and compared with the
// stored version, restored with the checks of a save (editing lock, changed
// on disk, unsaved edits), wiped when the window closes and at the lock; and a
// deleted document written back byte for byte or its copies removed. Driven
// by mouse and by keys.

#include "app_fixture.h"

#include "app/deleted_documents_window.h"
#include "app/earlier_versions_window.h"
#include "app/program_commands.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTreeWidget>

#include <functional>
#include <variant>

using namespace zh;
using namespace zh::test;

namespace {

// Opens the windows for earlier versions and deleted documents and operates them from within the
// call that shows them. StartWithVersions gives giro.vl two dated backups and a newer stored text;
// PlayNext queues a function that acts on the next modal window; OpenVersions or a menu choice
// then opens it, and the queued function runs before that call returns. PlayNext therefore comes
// before the opening, and message answers before the click that asks for them. The functions
// report through a bool, which the test verifies before it looks at the files and the main window.
const QDateTime kFirstSaved(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
const QDateTime kSecondSaved(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc());
const QByteArray kFirst = "Konto 4711\r\nPIN 1111\r\nBank A\r\n";
const QByteArray kSecond = "Konto 4711\r\nPIN 2222\r\nBank A\r\n";
const QByteArray kStored = "Konto 4711\r\nPIN 3333\r\nBank A\r\nNotiz\r\n";

// Turns stored bytes into what the memo and the version views show: one character per byte and
// plain line feeds. The parameter is a copy because replace() changes the array in place.
QString MemoForm(QByteArray plain)
{
    return QString::fromLatin1(plain.replace("\r\n", "\n"));
}

// The document as it is now copied into Sicherung as a backup taken at `time`.
void KeepAsBackup(AppFixture& app, const QString& name, const QDateTime& time)
{
    // mkpath also succeeds when the folder already exists, so the second backup passes here as
    // well.
    QVERIFY(QDir().mkpath(app.path(kBackupFolderName)));
    // Copies the file's bytes as they are, without decrypting them; the time goes into the
    // backup's file name. QFile::copy does not overwrite, so two calls with the same name and time
    // would fail.
    QVERIFY(QFile::copy(app.path(name), app.path(kBackupFolderName + u'/' + BackupFileName(name, time))));
}

// giro.vl with two earlier versions, logged in with `password`, Girokonto shown.
TFmain& StartWithVersions(AppFixture& app, const QByteArray& password, const QByteArray& settings = {})
{
    app.writeStandardSet();
    if (!settings.isEmpty())
        app.writeFile(QStringLiteral("zettelhort.ini"), settings);
    // Writing and copying alternate because a backup is taken from whatever the file holds at that
    // moment: kFirst becomes the backup of 1 December, kSecond that of 10 December, and kStored
    // stays as the current document without a backup.
    app.writeDocument(QStringLiteral("giro.vl"), kFirst);
    KeepAsBackup(app, QStringLiteral("giro.vl"), kFirstSaved);
    app.writeDocument(QStringLiteral("giro.vl"), kSecond);
    KeepAsBackup(app, QStringLiteral("giro.vl"), kSecondSaved);
    app.writeDocument(QStringLiteral("giro.vl"), kStored);
    // The program's own set of commands, assigned before start() so that the menus reach the real
    // windows.
    app.commands = ProgramCommands();
    app.scriptLogin(password);
    TFmain& window = app.start();
    if (!app.showActive())
        qFatal("window not active");
    app.clickNode(QStringLiteral("Girokonto"));
    return window;
}

// Pointers to controls that belong to the window; use them only while the window exists, that is
// inside the function given to PlayNext.
struct VersionsControls {
    QTreeWidget* list;
    QLabel* note;
    QPlainTextEdit* text;
    QLabel* changesNote;
    QPlainTextEdit* changes;
    QPushButton* restore;
};

VersionsControls ControlsOf(QDialog& window)
{
    // The values fill the fields by position, so their order has to match the struct. Swapping two
    // of the same type, such as the two text views, would still compile.
    return {ControlOf<QTreeWidget>(window, "versions"),          ControlOf<QLabel>(window, "versionNote"),
            ControlOf<QPlainTextEdit>(window, "versionText"),    ControlOf<QLabel>(window, "changesNote"),
            ControlOf<QPlainTextEdit>(window, "versionChanges"), ControlOf<QPushButton>(window, "restore")};
}

// The texts of one column from top to bottom, so a comparison checks the order of the rows as well
// as their content.
QStringList Rows(const QTreeWidget* list, int column = 0)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(column);
    return rows;
}

QString TimeText(const QDateTime& time)
{
    // The backups are dated in UTC but shown in local time: 09:00 UTC on 1 December reads
    // "01.12.2026 10:00:00" in a zone one hour ahead.
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

void ClickRow(QTreeWidget* list, int row)
{
    // visualItemRect gives viewport coordinates. Sent to the tree widget itself, the click would
    // be shifted by the header.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(row)).center());
}

// Plays the window that the next modal opening shows; `play` returns whether its checks held.
void PlayNext(AppFixture& app, bool& played, std::function<bool(QDialog&)> play)
{
    // `play` is copied because the caller's temporary is gone when the window opens. `played` is a
    // reference, so it must outlive the opening, as must the locals that `play` refers to.
    app.dialogs.modalAnswers.push_back([&played, play](QDialog& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Leaves `played` false, so a window that never became active fails the test's later check
        // instead of passing unnoticed.
        if (!QTest::qWaitForWindowActive(&dialog))
            return int(QDialog::Rejected);
        played = play(dialog);
        dialog.hide();
        // The dialog result is the same either way; success is reported through `played` alone.
        return int(QDialog::Rejected);
    });
}

enum class Route {
    TabMenuByMouse,
    FileMenuByKeys,
};

// Returns only after the queued function has played the window, so callers can check `played` on
// the next line.
void OpenVersions(TFmain& window, Route route)
{
    QAction* versions = ControlOf(window, "mnVersions");
    if (route == Route::TabMenuByMouse) {
        // Tab 0 is giro, the document shown by StartWithVersions.
        RightClick(window.tabs(), window.tabs()->tabRect(0).center());
        ChooseFromMenu(ControlOf<QMenu>(window, "MenuControl"), versions);
        return;
    }
    auto* fileMenu = ControlOf<QMenu>(window, "Datei1");
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    // The menu has to be open before the next key is sent to it, otherwise the mnemonic would not
    // reach it.
    QTRY_VERIFY(fileMenu->isVisible());
    QTest::keyClick(fileMenu, Qt::Key_F);  // "Frühere &Fassungen…"
    QVERIFY(!fileMenu->isVisible());
}

QList<Backup> BackupsOfGiro(const AppFixture& app)
{
    // The newest backup comes last here, the reverse of the window's list. The tests use last()
    // for the newest one.
    const std::vector<Backup> backups = ListBackups(app.path(kBackupFolderName), QStringLiteral("giro.vl"));
    return QList<Backup>(backups.begin(), backups.end());
}

}  // namespace

// Lets Route be a data column; it must follow the enum and stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Route)

class EarlierVersionsTest : public QObject {
    Q_OBJECT

private slots:
    void listedShownComparedRestored_data();
    void listedShownComparedRestored();
    void readerSeesNoRestore();
    void restoreRefused_data();
    void restoreRefused();
    void unsavedEditsAskedFirst();
    void wipedAtLockAndClose();
    void deletedDocumentRestoredAndRemoved();
};

void EarlierVersionsTest::listedShownComparedRestored_data()
{
    // The route decides more than how the window is opened: the version is also chosen and
    // restored by mouse in one row and by keys in the other.
    QTest::addColumn<Route>("route");
    QTest::newRow("mouse") << Route::TabMenuByMouse;
    QTest::newRow("keys") << Route::FileMenuByKeys;
}

void EarlierVersionsTest::listedShownComparedRestored()
{
    QFETCH(Route, route);
    AppFixture app;
    TFmain& window = StartWithVersions(app, kAuthorPassword);
    QCOMPARE(app.memoText(), MemoForm(kStored));

    bool played = false;
    PlayNext(app, played, [&](QDialog& dialog) {
        const VersionsControls c = ControlsOf(dialog);
        // Newest first, with the size of the stored bytes; the newest shown at once.
        if (Rows(c.list) != QStringList({TimeText(kSecondSaved), TimeText(kFirstSaved)}) ||
            !c.list->topLevelItem(0)->text(1).endsWith(QStringLiteral(" Bytes")) || !c.restore->isVisible() ||
            c.text->toPlainText() != MemoForm(kSecond))
            return false;
        // The older one chosen by mouse, or by keys.
        if (route == Route::TabMenuByMouse) {
            ClickRow(c.list, 1);
        } else {
            // The newest version in row 0 is already current, so one Down reaches the older one in
            // row 1.
            c.list->setFocus();
            QTest::keyClick(c.list, Qt::Key_Down);
        }
        if (c.text->toPlainText() != MemoForm(kFirst) || !c.text->isReadOnly())
            return false;
        if (c.changes->toPlainText() !=
            QStringLiteral("-     2  PIN 1111\n+     2  PIN 3333\n…\n+     4  Notiz\n"))
            return false;

        app.dialogs.messageAnswers.push_back(0);  // Ja
        if (route == Route::TabMenuByMouse)
            QTest::mouseClick(c.restore, Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_W,
                            Qt::AltModifier);  // "&Wiederherstellen", clicked a moment later
        // The key triggers the button with a delay, so the result has to be waited for. Restoring
        // backs up the replaced document, which makes three rows out of two. That backup is the
        // newest and goes on top, so the chosen version moves from row 1 to row 2 and has to stay
        // selected there.
        if (!QTest::qWaitFor([&] { return c.list->topLevelItemCount() == 3; }))
            return false;
        // The window shows the restored version, which now equals the stored one.
        return c.text->toPlainText() == MemoForm(kFirst) &&
            c.changesNote->text() == QStringLiteral("Keine Unterschiede zur gespeicherten Fassung.") &&
            c.list->topLevelItemCount() == 3 && c.list->currentItem() == c.list->topLevelItem(2);
    });
    OpenVersions(window, route);
    QVERIFY(played);

    // The question is the only message; the restore itself reports in the status line.
    QCOMPARE(app.dialogs.messages.size(), 1);
    QCOMPARE(app.dialogs.messages[0].text,
             QStringLiteral("Soll die Fassung vom %1 wiederhergestellt werden?\n\n"
                            "Die gespeicherte Fassung bleibt als Sicherung im Ordner \"Sicherung\".")
                 .arg(TimeText(kFirstSaved)));
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kFirst);
    // The version it replaced is the newest backup; the restored one stays.
    const QList<Backup> backups = BackupsOfGiro(app);
    // kFirst and kSecond from the start, plus kStored, which the restore replaced.
    QCOMPARE(backups.size(), 3);
    QCOMPARE(app.decryptFile(kBackupFolderName + u'/' + QFileInfo(backups.last().path).fileName()), kStored);
    // The main window shows it, not being edited, with the outcome.
    QCOMPARE(window.selectedTabCaption(), QStringLiteral("giro"));
    QCOMPARE(app.memoText(), MemoForm(kFirst));
    QVERIFY(!window.modified() && window.memo()->isReadOnly());
    QCOMPARE(window.statusText(2),
             QStringLiteral("Die Fassung vom %1 ist wiederhergestellt").arg(TimeText(kFirstSaved)));
    // The restore leaves no editing lock behind.
    QVERIFY(!QFile::exists(EditLockPath(app.path(QStringLiteral("giro.vl")))));
}

void EarlierVersionsTest::readerSeesNoRestore()
{
    AppFixture app;
    TFmain& window = StartWithVersions(app, kReadPassword);
    // A reader may look at earlier versions, but the command for deleted documents is not offered.
    QVERIFY(ControlOf(window, "mnVersions")->isVisible());
    QVERIFY(!ControlOf(window, "mnDeleted")->isVisible());
    bool played = false;
    PlayNext(app, played, [&](QDialog& dialog) {
        const VersionsControls c = ControlsOf(dialog);
        ClickRow(c.list, 0);
        // The cast is not checked at run time; it holds because OpenVersions opens this window.
        // The direct call shows that hiding the button is not the only barrier: no question
        // appears and the document and its backups stay the same.
        static_cast<EarlierVersionsWindow&>(dialog).restoreChosen();  // past the hidden button
        return c.list->topLevelItemCount() == 2 && !c.restore->isVisible() &&
            c.text->toPlainText() == MemoForm(kSecond);
    });
    OpenVersions(window, Route::TabMenuByMouse);
    QVERIFY(played);
    QVERIFY(app.dialogs.messages.isEmpty());
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kStored);
    QCOMPARE(BackupsOfGiro(app).size(), 2);
}

void EarlierVersionsTest::restoreRefused_data()
{
    // One row lets another hold the editing lock, the other lets the document change on disk while
    // the window is open.
    QTest::addColumn<bool>("lockedByAnother");
    QTest::newRow("editing lock of another") << true;
    QTest::newRow("changed on disk") << false;
}

void EarlierVersionsTest::restoreRefused()
{
    QFETCH(bool, lockedByAnother);
    AppFixture app;
    TFmain& window = StartWithVersions(app, kAuthorPassword);
    const QString giro = app.path(QStringLiteral("giro.vl"));
    const QByteArray foreign = "Konto 4711\r\nvon anderswo\r\n";
    // Declared outside the played function so that the lock is still held after the window closes.
    // It stays empty in the row that changes the file instead.
    std::optional<std::variant<EditLock, EditLockHolder>> held;

    bool played = false;
    PlayNext(app, played, [&](QDialog& dialog) {
        const VersionsControls c = ControlsOf(dialog);
        ClickRow(c.list, 1);
        // Meanwhile: another takes the editing lock, or writes the document.
        if (lockedByAnother)
            held.emplace(AcquireEditLock(giro, false));
        else
            app.writeDocument(QStringLiteral("giro.vl"), foreign);
        // The user is asked before the obstacle is noticed, so the refusal arrives as the second
        // message.
        app.dialogs.messageAnswers.push_back(0);  // Ja
        QTest::mouseClick(c.restore, Qt::LeftButton);
        // Changed on disk: the comparison is with the new version now.
        return lockedByAnother || c.changes->toPlainText().contains(QStringLiteral("+     2  von anderswo"));
    });
    OpenVersions(window, Route::TabMenuByMouse);
    QVERIFY(played);

    QCOMPARE(app.dialogs.messages.size(), 2);
    const QString refusal = app.dialogs.messages[1].text;
    if (lockedByAnother) {
        QVERIFY2(refusal.startsWith(QStringLiteral("Das Dokument %1 wird von").arg(giro)),
                 qPrintable(refusal));
        QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kStored);
    } else {
        QVERIFY2(
            refusal.startsWith(QStringLiteral("Die Datei %1 wurde inzwischen anderswo geändert").arg(giro)),
            qPrintable(refusal));
        // The version written from elsewhere survives; restoring must not overwrite text the user
        // has not seen.
        QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), foreign);
    }
    QCOMPARE(BackupsOfGiro(app).size(), 2);  // nothing written, nothing kept
}

void EarlierVersionsTest::unsavedEditsAskedFirst()
{
    AppFixture app;
    TFmain& window = StartWithVersions(app, kAuthorPassword);
    // Makes the shown document modified, so that the restore has unsaved edits to ask about.
    app.startEditing(QStringLiteral("neu"));
    QVERIFY(window.modified());

    bool played = false;
    PlayNext(app, played, [&](QDialog& dialog) {
        const VersionsControls c = ControlsOf(dialog);
        ClickRow(c.list, 0);
        // Answers are used in the order they were queued: first the restore question, then the one
        // about the edits. Here 0 agrees to restore and 1 declines to save.
        app.dialogs.messageAnswers.push_back(0);  // Ja, restore
        app.dialogs.messageAnswers.push_back(1);  // Nein, do not save the edits
        QTest::mouseClick(c.restore, Qt::LeftButton);
        return true;
    });
    OpenVersions(window, Route::FileMenuByKeys);
    QVERIFY(played);

    QCOMPARE(MessageTexts(app.dialogs).size(), 2);
    QCOMPARE(app.dialogs.messages[1].text, QStringLiteral("Sollen die Änderungen gespeichert werden?"));
    // The typed text is dropped and the chosen version in row 0 is stored. The checks below show
    // that editing has ended and its lock is gone.
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kSecond);
    QCOMPARE(app.memoText(), MemoForm(kSecond));
    QVERIFY(!window.modified() && window.memo()->isReadOnly());
    QVERIFY(!QFile::exists(EditLockPath(app.path(QStringLiteral("giro.vl")))));
}

void EarlierVersionsTest::wipedAtLockAndClose()
{
    AppFixture app;
    TFmain& window = StartWithVersions(app, kAuthorPassword);
    bool played = false;
    PlayNext(app, played, [&](QDialog& dialog) {
        const VersionsControls c = ControlsOf(dialog);
        ClickRow(c.list, 1);
        // Both views must hold text first, or finding them empty after the lock would prove
        // nothing.
        if (c.text->toPlainText().isEmpty() || c.changes->toPlainText().isEmpty())
            return false;
        window.btsperrenClick();  // the unlock dialog is not answered: it stays locked
        const auto* cover = dialog.findChild<QWidget*>(QStringLiteral("LockCover"));
        // The cover alone is not enough: the texts behind it must be gone too, and nothing may be
        // restored while the program is locked.
        const bool hidden = window.locked() && cover && cover->isVisible() &&
            c.text->toPlainText().isEmpty() && c.changes->toPlainText().isEmpty() && !c.restore->isEnabled();
        // The login has to be scripted before the second click, which this time unlocks the
        // program.
        app.scriptLogin(kAuthorPassword);
        window.btsperrenClick();
        if (!hidden || window.locked())
            return false;
        // Chosen again after the unlock, it shows again; closing wipes it.
        ClickRow(c.list, 0);
        if (c.text->toPlainText() != MemoForm(kSecond))
            return false;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // The controls can still be read after Escape because the window object exists until this
        // function has returned.
        return !dialog.isVisible() && c.text->toPlainText().isEmpty() && c.changes->toPlainText().isEmpty();
    });
    OpenVersions(window, Route::TabMenuByMouse);
    QVERIFY(played);
}

void EarlierVersionsTest::deletedDocumentRestoredAndRemoved()
{
    AppFixture app;
    TFmain& window = StartWithVersions(app, kAuthorPassword);
    // The file's raw bytes, not the decrypted text, so the comparison after restoring covers the
    // stored form itself.
    const QByteArray stored = app.readFile(QStringLiteral("karte2.vl"));
    // Deletes through the program, which keeps a copy in the backup folder. Tab 1 of Karten is
    // karte2, and the queued 0 confirms the deletion.
    auto deleteKarte2 = [&] {
        app.clickNode(QStringLiteral("Karten"));
        window.tabs()->setCurrentIndex(1);
        app.dialogs.messageAnswers.push_back(0);
        ControlOf(window, "MnDelete")->trigger();
        QVERIFY(!QFile::exists(app.path(QStringLiteral("karte2.vl"))));
    };
    deleteKarte2();
    QAction* deleted = ControlOf(window, "mnDeleted");
    auto* fileMenu = ControlOf<QMenu>(window, "Datei1");

    // Restored by mouse: byte for byte, and listed again in its entry.
    bool played = false;
    PlayNext(app, played, [&](QDialog& dialog) {
        auto* list = ControlOf<QTreeWidget>(dialog, "deleted");
        // giro.vl has backups too but still exists, so only karte2 may be listed.
        if (Rows(list) != QStringList{"karte2"})
            return false;
        ClickRow(list, 0);
        QTest::mouseClick(ControlOf<QPushButton>(dialog, "restore"), Qt::LeftButton);
        // Once restored, the document is no longer a deleted one and its row disappears.
        return list->topLevelItemCount() == 0;
    });
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu->menuAction()).center());
    ChooseFromMenu(fileMenu, deleted);
    QVERIFY(played);
    QCOMPARE(app.readFile(QStringLiteral("karte2.vl")), stored);
    QCOMPARE(window.tabCaptions(), (QStringList{"karte1", "karte2"}));

    // Deleted again and its copies removed for good by keys.
    deleteKarte2();
    // Reset because it is still true from the first window; otherwise a second window that never
    // played would go unnoticed.
    played = false;
    PlayNext(app, played, [&](QDialog& dialog) {
        auto* list = ControlOf<QTreeWidget>(dialog, "deleted");
        // Restoring did not use up the first copy, so the second deletion adds another one, each
        // with its own row.
        if (list->topLevelItemCount() != 2)  // two copies now, the newest first
            return false;
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        app.dialogs.messageAnswers.push_back(0);  // Ja
        QTest::keyClick(&dialog, Qt::Key_E,
                        Qt::AltModifier);  // "Endgültig &entfernen", clicked a moment later
        // The key clicks the button with a delay. Both rows have to go although only one was
        // chosen, since removal covers all copies of the document.
        return QTest::qWaitFor([&] { return list->topLevelItemCount() == 0; });
    });
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(fileMenu->isVisible());
    QTest::keyClick(fileMenu, Qt::Key_G);  // "&Gelöschte Dokumente…"
    QVERIFY(played);
    // The list also holds the messages of the earlier steps, so only the last one is compared. Its
    // count of 2 matches the two rows seen in the window.
    QCOMPARE(app.dialogs.messages.last().text,
             QStringLiteral("Sollen alle 2 Sicherungen von \"karte2\" endgültig entfernt werden? "
                            "Das Dokument kann danach nicht mehr wiederhergestellt werden."));
    QVERIFY(ListBackups(app.path(kBackupFolderName), QStringLiteral("karte2.vl")).empty());
    QCOMPARE(BackupsOfGiro(app).size(), 2);  // other documents' copies stay
}

QTEST_MAIN(EarlierVersionsTest)
#include "tst_earlier_versions.moc"
