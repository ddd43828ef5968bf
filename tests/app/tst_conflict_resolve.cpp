// "Konfliktkopie auflösen…": the shown conflict copy of a sync engine is
// resolved from the Datei menu or the tab's pop-up menu; the version not kept
// is found as a backup in Sicherung.

#include "app_fixture.h"

#include "access/roles.h"
#include "app/conflict_command.h"
#include "documents/conflict_copies.h"
#include "documents/conflict_resolution.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <variant>

using namespace zh;
using namespace zh::test;

namespace {

// Runs the resolve command on a data folder holding a document and its conflict copy, then checks
// both the files and the window. StartShowingCopy prepares the folder, logs in and selects the
// copy's tab; ChooseResolve reaches the command by one of three menu routes. The answer to the
// question has to be queued in app.dialogs.messageAnswers before the command is chosen. The
// successful case compares decrypted documents, while the cancelled and refused cases compare a
// FolderContents snapshot from before the command with one taken after it.
const QString kCopy = QStringLiteral("karte1.sync-conflict-20261216-101500-FVSIXC3");
const QString kCopyFile = kCopy + QStringLiteral(".vl");
// The two plain texts must differ: the content found under each name is what tells which version
// was kept and which became the backup.
const QByteArray kCopyPlain = "Karte anders\r\n";
const QByteArray kOriginalPlain = "Karte eins\r\n";  // karte1.vl of the standard set

// The standard set with a conflict copy of karte1.vl, one entry "karte*",
// logged in with `password`, the copy's tab chosen by mouse.
TFmain& StartShowingCopy(AppFixture& app, const QByteArray& password)
{
    // Files, command and scripted login are all set up before start(). The pattern karte* puts
    // karte1, its copy and karte2 side by side as tabs of one entry.
    app.writeStandardSet();
    app.writeCatalogue("[A]\r\nRoot=Kopf\r\n0b=Karten\r\n0d=karte*\r\n");
    app.writeDocument(kCopyFile, kCopyPlain);
    app.commands.resolveConflictCopy = ResolveShownConflictCopy;
    app.scriptLogin(password);
    TFmain& window = app.start();
    window.show();
    QApplication::setActiveWindow(&window);
    // QVERIFY returns without a value, so it cannot be used in a function that returns a
    // reference; qFatal stops the run instead.
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("window not active");
    // Tab 1 is the copy, directly after karte1 at index 0.
    QTest::mouseClick(window.tabs(), Qt::LeftButton, {}, window.tabs()->tabRect(1).center());
    return window;
}

// Every file of the data folder and of Sicherung with its bytes: what "nothing changed" compares.
QMap<QString, QByteArray> FolderContents(const AppFixture& app)
{
    QMap<QString, QByteArray> contents;
    // The empty prefix is the data folder itself. The backup folder's prefix becomes part of the
    // key, so equal file names in both folders stay apart. A backup folder that does not exist yet
    // simply lists no entries.
    for (const QString& sub : {QString(), kBackupFolderName + QLatin1Char('/')}) {
        const QDir dir(app.path(sub));
        // Hidden files count too, so a leftover dot file would also show up as a change.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            contents.insert(sub + name, app.readFile(sub + name));
    }
    return contents;
}

enum class Route {
    TabMenuByMouse,
    FileMenuByMouse,
    FileMenuByKeys,
};

// Callers check messages and files right after this returns, so each route has to have run the
// command by then. A failed check in here ends only this helper; the calling test still goes on,
// already marked as failed.
void ChooseResolve(TFmain& window, Route route)
{
    QAction* resolve = ControlOf(window, "mnResolve");
    auto* fileMenu = ControlOf<QMenu>(window, "Datei1");
    switch (route) {
    case Route::TabMenuByMouse:
        RightClick(window.tabs(), window.tabs()->tabRect(1).center());
        ChooseFromMenu(ControlOf<QMenu>(window, "MenuControl"), resolve);
        break;
    case Route::FileMenuByMouse: {
        QMenuBar* bar = window.menuBar();
        // The menu bar has no widget per menu, so the click goes to the rectangle of the menu's
        // own action.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu->menuAction()).center());
        ChooseFromMenu(fileMenu, resolve);
        break;
    }
    case Route::FileMenuByKeys:
        QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(fileMenu->isVisible());
        QTest::keyClick(fileMenu, Qt::Key_L);  // "Konfliktkopie auf&lösen…"
        // A mnemonic that matches exactly one entry triggers it and closes the menu. If the menu
        // is still open, no entry has the letter or several share it.
        QVERIFY(!fileMenu->isVisible());
        break;
    }
}

}  // namespace

// Needed for Route as a test data column. The macro specializes a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Route)

class ConflictResolveTest : public QObject {
    Q_OBJECT

private slots:
    void resolved_data();
    void resolved();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void refusedToReader();
    void refusedWhileOriginalLocked();
};

// Three rows instead of all six combinations: each route is taken once and both answers occur.
void ConflictResolveTest::resolved_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("answer");
    QTest::newRow("keep copy, tab menu") << Route::TabMenuByMouse << 0;
    QTest::newRow("keep original, file menu") << Route::FileMenuByMouse << 1;
    QTest::newRow("keep copy, keys") << Route::FileMenuByKeys << 0;
}

void ConflictResolveTest::resolved()
{
    QFETCH(Route, route);
    QFETCH(int, answer);
    // The answer is the index into the question's buttons checked below: 0 keeps the copy, 1 the
    // original, 2 is Abbrechen.
    const KeptVersion keep = answer == 0 ? KeptVersion::Copy : KeptVersion::Original;
    AppFixture app;
    TFmain& window = StartShowingCopy(app, kAdminPassword);
    QAction* resolve = ControlOf(window, "mnResolve");
    QVERIFY(resolve->isVisible() && resolve->isEnabled());

    app.dialogs.messageAnswers.push_back(answer);
    ChooseResolve(window, route);

    QCOMPARE(app.dialogs.messages.size(), 1);
    const MessageRequest& question = app.dialogs.messages.front();
    QCOMPARE(question.caption, QStringLiteral("Konfliktkopie auflösen"));
    // The date matches the 20261216 in the copy's file name, and the document is named without its
    // extension.
    QCOMPARE(question.text,
             QStringLiteral("Welche Fassung von \"karte1\" soll bleiben: die Konfliktkopie vom "
                            "16.12.2026 oder das Original?\n\nDie andere kommt als Sicherung "
                            "in den Ordner \"Sicherung\"."));
    QCOMPARE(question.buttons, (QStringList{"&Konfliktkopie behalten", "&Original behalten", "Abbrechen"}));

    const QByteArray kept = keep == KeptVersion::Copy ? kCopyPlain : kOriginalPlain;
    const QByteArray other = keep == KeptVersion::Copy ? kOriginalPlain : kCopyPlain;
    // Whichever version is kept ends up under the original's name. With answer 0, karte1.vl now
    // reads "Karte anders" and the backup "Karte eins"; with answer 1 it is the other way round.
    QCOMPARE(app.decryptFile(QStringLiteral("karte1.vl")), kept);
    QVERIFY(!QFile::exists(app.path(kCopyFile)));
    // The version not kept is a backup of the original, as the backups command lists it.
    const std::vector<Backup> backups =
        ListBackups(BackupFolderOf(app.path(QStringLiteral("karte1.vl"))), QStringLiteral("karte1.vl"));
    QCOMPARE(backups.size(), std::size_t(1));
    QCOMPARE(
        app.decryptFile(kBackupFolderName + QLatin1Char('/') + QFileInfo(backups.front().path).fileName()),
        other);
    QVERIFY(!QFile::exists(EditLockPath(app.path(QStringLiteral("karte1.vl")))));

    // The kept version is shown among the refreshed tabs, with the outcome in the status line.
    QCOMPARE(window.tabCaptions(), (QStringList{"karte1", "karte2"}));
    QCOMPARE(window.selectedTabCaption(), QStringLiteral("karte1"));
    // Documents are stored with CRLF, but the memo's text has plain line feeds.
    QCOMPARE(app.memoText(), QString::fromLatin1(kept).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(window.statusText(2), ConflictResolvedMessage(QStringLiteral("karte1.vl"), keep));
    QVERIFY(ControlOf(window, "btedit")->isEnabled());
    // The shown document is no longer a conflict copy, so there is nothing left to resolve.
    QVERIFY(!resolve->isEnabled());
}

void ConflictResolveTest::cancelChangesNothing_data()
{
    QTest::addColumn<int>("answer");
    // -1 is the answer of a dialog closed without a button, 2 that of the third button; both have
    // to leave everything as it was.
    QTest::newRow("Esc") << -1;
    QTest::newRow("Abbrechen") << 2;
}

void ConflictResolveTest::cancelChangesNothing()
{
    QFETCH(int, answer);
    AppFixture app;
    TFmain& window = StartShowingCopy(app, kAuthorPassword);
    const QMap<QString, QByteArray> before = FolderContents(app);
    // Taken from the running window, so the test does not depend on the wording of the note.
    const QString readOnlyNote = window.statusText(2);

    app.dialogs.messageAnswers.push_back(answer);
    ChooseResolve(window, Route::TabMenuByMouse);

    QCOMPARE(app.dialogs.messages.size(), 1);
    QCOMPARE(FolderContents(app), before);
    QCOMPARE(window.selectedTabCaption(), kCopy);
    QCOMPARE(window.statusText(2), readOnlyNote);
    QVERIFY(ControlOf(window, "mnResolve")->isEnabled());
}

void ConflictResolveTest::refusedToReader()
{
    AppFixture app;
    TFmain& window = StartShowingCopy(app, kReadPassword);
    QCOMPARE(window.selectedTabCaption(), kCopy);
    QVERIFY(!ControlOf(window, "mnResolve")->isVisible());
    const QMap<QString, QByteArray> before = FolderContents(app);

    window.mnResolveClick();  // the hidden command does nothing
    QVERIFY(app.dialogs.messages.isEmpty());
    ResolveShownConflictCopy(window);  // nor does the command itself, reached by another route
    // The whole list is compared: exactly one refusal, which also proves that the menu handler
    // before it showed no message.
    QCOMPARE(MessageTexts(app.dialogs), QStringList{CommandRefusedMessage()});
    QCOMPARE(FolderContents(app), before);
}

void ConflictResolveTest::refusedWhileOriginalLocked()
{
    AppFixture app;
    TFmain& window = StartShowingCopy(app, kAuthorPassword);
    const QString original = app.path(QStringLiteral("karte1.vl"));
    // Another author edits karte1: a live lock.
    auto other = AcquireEditLock(original, false);
    // The result holds either the lock or the holder who already has it. The lock object stays in
    // this local until the test ends, so the document is locked during the whole attempt.
    QVERIFY(std::holds_alternative<EditLock>(other));
    const EditLockHolder holder = *ReadEditLock(original);
    // Taken after the lock was acquired, so that locking itself does not count as a change.
    const QMap<QString, QByteArray> before = FolderContents(app);

    app.dialogs.messageAnswers.push_back(0);
    ChooseResolve(window, Route::FileMenuByMouse);

    // Only the last message is compared, as the question may come before the refusal.
    QCOMPARE(MessageTexts(app.dialogs).last(), EditLockedMessage(original, holder));
    QCOMPARE(FolderContents(app), before);
    // The refused command must not have taken over or removed the other author's lock.
    QVERIFY(std::get<EditLock>(other).stillHeld());
    QCOMPARE(window.selectedTabCaption(), kCopy);
}

QTEST_MAIN(ConflictResolveTest)
#include "tst_conflict_resolve.moc"
