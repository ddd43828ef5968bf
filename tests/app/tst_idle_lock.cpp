// The lock when idle and "Sperren": the window hides its content, forgets the
// decrypted text unless it holds unsaved edits, and opens again only for a
// password of the run's role, read anew from the key file.

#include "app_fixture.h"
#include "editor_controls.h"

#include "access/key_file.h"
#include "access/protected_key_file.h"
#include "access/ui/security_dialog.h"
#include "access/unlock.h"
#include "app/editor_command.h"
#include "catalogue/ui/catalogue_editor.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>

using namespace zh;
using namespace zh::test;
using namespace std::chrono_literals;

namespace {

// Drives the whole program through a fixture whose clock, dialogs and message boxes the tests
// script. A test writes the files, queues the answers, starts the window, moves the clock and then
// looks at the window, the clipboard and the files on disk. Answers must be queued before the step
// that opens their dialog, since that step runs the dialog to its end before it returns. Where a
// message box must stay open across a lock, a real modal one is run and the checks happen inside
// its event loop.
const QString kGiroText = QStringLiteral("Konto 4711\nPIN 1234\n");

// Starts on the standard set with giro shown and "Sperrzeit" in minutes.
TFmain& Start(AppFixture& app, const QByteArray& password, int lockMinutes = 5)
{
    // The files and the login answer must be in place before the start, which reads the settings
    // and runs the login dialog itself.
    app.writeStandardSet();
    app.writeFile(QStringLiteral("zettelhort.ini"),
                  "[Optionen]\r\nSperrzeit=" + QByteArray::number(lockMinutes));
    // Without this answer the login would count as cancelled and the run would end before a window
    // could be locked.
    app.scriptLogin(password);
    TFmain& window = app.start();
    window.show();
    return window;
}

// Asks whether the tree, the tabs or the memo would show if the window itself did, so the window's
// own state does not matter. One of them is enough for true; a false result means that all three
// are hidden.
bool ContentVisible(TFmain& window)
{
    return window.tree()->isVisibleTo(&window) || window.tabs()->isVisibleTo(&window) ||
        window.memo()->isVisibleTo(&window);
}

// The commands that would show, copy or change text.
const char* const kTextCommands[] = {"btcopy",          "btcopy1",  "indieZwischenablagekopieren1",
                                     "btedit",          "btedit1",  "btsave",
                                     "btsave1",         "btdir",    "bteditbaum",
                                     "mnRename",        "MnDelete", "ausderZwischenablage1",
                                     "EingabeRckgngig1"};

// Shows the request as a real modal box, runs `meanwhile` while it is open, and
// returns the index of the button that closed it.
int RealBox(const MessageRequest& request,
            const std::function<void(QMessageBox&, const QList<QPushButton*>&)>& meanwhile)
{
    // The active window becomes the parent, so the box belongs to whatever lies on top at the
    // moment of the request.
    QMessageBox box(QMessageBox::NoIcon, request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Kept in the order of the captions, so that a position in this list is the answer index the
    // program expects.
    QList<QPushButton*> buttons;
    for (const QString& caption : request.buttons)
        buttons.append(box.addButton(caption, QMessageBox::AcceptRole));
    // The zero timer fires once exec() runs its event loop, that is, with the box open. Captures
    // by reference hold because exec() does not return before the box is closed, and naming the
    // box as context drops the call if the box is gone first.
    QTimer::singleShot(0, &box, [&] {
        meanwhile(box, buttons);
        if (box.isVisible())
            box.done(-1);  // a failed check must not leave the test waiting
    });
    box.exec();
    // A box closed without a click has no clicked button; the search then finds nothing and the
    // result is -1.
    return int(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
}

// Presses the unlock button of the panel that covers `window`.
void ClickUnlock(QWidget& window)
{
    // The search for the button starts at the cover of the given window. A message box has a cover
    // of its own while the main window is locked too, and the click must reach that one.
    auto* cover = ControlOf<QWidget>(window, "LockCover");
    ControlOf<QPushButton>(*cover, "btentsperren")->click();
}

}  // namespace

// Each test builds its own AppFixture, so files, clock and queued answers do not pass from one to
// the next. The system clipboard does, so tests that look at it fill it first.
class IdleLockTest : public QObject {
    Q_OBJECT

private slots:
    void idleLocksHidesAndWipes();
    void inputResetsTheIdleTime_data();
    void inputResetsTheIdleTime();
    void lockTimeInBounds_data();
    void lockTimeInBounds();
    void swappedKeyFileRefused_data();
    void swappedKeyFileRefused();
    void messageBoxStaysOpenUnanswered();
    void saveQuestionAnsweredAfterUnlock();
    void catalogueEditorKeepsTypedFields();
    void selectionAndClipboardCleared_data();
    void selectionAndClipboardCleared();
    void unsavedEditsStayAndComeBack();
    void onlyTheRunsRoleUnlocks_data();
    void onlyTheRunsRoleUnlocks();
    void passwordReadAnew();
    void abbruchStaysLocked();
    void ctrlLLocks();
};

// Goes once around the lock: idle time, cancelled unlock, attempts to get at the text by several
// ways, then the right password and a comparison with the state before.
void IdleLockTest::idleLocksHidesAndWipes()
{
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    QCOMPARE(app.memoText(), kGiroText);

    // 299 seconds leave the window open and the next one makes 300, so the lock falls exactly on
    // the fifth minute, not after it.
    app.clock.advance(5min - 1s);
    QVERIFY(!window.locked());
    app.clock.advance(1s);  // no answer is scripted: the unlock dialog is cancelled
    QVERIFY(window.locked());
    QCOMPARE(app.dialogs.modalCount, 2);  // the login, then the unlock
    QVERIFY(!ContentVisible(window));
    QCOMPARE(window.memo()->toPlainText(), QString());
    // An emptied memo that kept its undo history would give the text back with one undo.
    QVERIFY(!window.memo()->document()->isUndoAvailable());
    QCOMPARE(window.statusText(1), QStringLiteral("Gesperrt"));
    // A cancelled unlock leaves the program running, whereas a cancelled login ends it.
    QVERIFY(!app.dialogs.ended());

    // No command reveals or changes anything while locked.
    QGuiApplication::clipboard()->setText(QStringLiteral("fremd"));
    // Triggering a disabled action does nothing, so this loop shows that the commands are shut off
    // at the action.
    for (const char* name : kTextCommands) {
        QVERIFY2(!ControlOf(window, name)->isEnabled(), name);
        ControlOf(window, name)->trigger();
    }
    // Calls the handler directly, past the disabled action: the handler has to refuse by itself.
    // Otherwise the clipboard would no longer hold "fremd".
    window.btcopyClick();
    // Choosing an entry or a tab is a second way to load text. Hiding the widgets does not stop
    // it, since a hidden widget still takes calls.
    app.clickNode(QStringLiteral("Mail"));
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("fremd"));
    QCOMPARE(window.memo()->toPlainText(), QString());
    QVERIFY(ControlOf(window, "ber1")->isEnabled());
    QVERIFY(ControlOf(window, "Beenden1")->isEnabled());  // nothing unsaved to lose

    // Queued before the click, because the click opens the unlock dialog and comes back with the
    // outcome.
    app.scriptLogin(kAuthorPassword);
    window.findChild<QPushButton*>(QStringLiteral("btentsperren"))->click();
    QVERIFY(!window.locked());
    QVERIFY(window.tree()->isVisibleTo(&window));
    QVERIFY(window.memo()->isVisibleTo(&window));
    // The memo was empty, so the text had to be fetched again. It is giro and not Mail: the click
    // made while locked left the choice alone.
    QCOMPARE(app.memoText(), kGiroText);
    QCOMPARE(window.statusText(1), QStringLiteral("Anzeige"));
    for (const char* name : {"btcopy1", "btedit", "bteditbaum"})
        QVERIFY2(ControlOf(window, name)->isEnabled(), name);
    QVERIFY(!ControlOf(window, "btsave")->isEnabled());  // as before the lock
}

void IdleLockTest::inputResetsTheIdleTime_data()
{
    // The number picks the branch in the test: 0 presses a key, 1 moves the mouse, 2 clicks.
    QTest::addColumn<int>("input");
    QTest::newRow("key") << 0;
    QTest::newRow("mouse move") << 1;
    QTest::newRow("mouse click") << 2;
}

// Input in minute 4 restarts the count. Minute 8 is then four minutes after it and still open;
// minute 9 is five minutes after it and locks. Without the restart the window would have locked in
// minute 5.
void IdleLockTest::inputResetsTheIdleTime()
{
    QFETCH(int, input);

    AppFixture app;
    TFmain& window = Start(app, kReadPassword);
    app.clock.advance(4min);
    // Mouse events of a scrolling text widget arrive at its viewport, while keys go to the widget
    // that has the focus, the memo itself.
    QWidget* target = window.memo()->viewport();
    if (input == 0)
        QTest::keyClick(window.memo(), Qt::Key_Down);
    else if (input == 1)
        QTest::mouseMove(target, QPoint(5, 5));
    else
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    app.clock.advance(4min);
    QVERIFY(!window.locked());
    app.clock.advance(1min);
    QVERIFY(window.locked());
}

void IdleLockTest::lockTimeInBounds_data()
{
    // The first column is what the ini file says, the second the limit that must come of it.
    // Values up to zero turn the lock off, larger ones are cut to a day: 1441 becomes 1440.
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("lockMinutes");  // 0: never

    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("a day and a minute") << 1441 << 1440;
    // As milliseconds this many minutes would be about 129 billion seconds' worth, far beyond 32
    // bits, so the cut has to come before such a conversion could overflow.
    QTest::newRow("largest integer") << 2147483647 << 1440;
}

void IdleLockTest::lockTimeInBounds()
{
    QFETCH(int, setting);
    QFETCH(int, lockMinutes);

    AppFixture app;
    TFmain& window = Start(app, kReadPassword, setting);
    // One minute in, no row may have locked. A negative or zero setting taken as a time already
    // run out would show here.
    app.clock.advance(1min);
    QVERIFY(!window.locked());
    if (lockMinutes == 0) {
        // Twice the largest limit of 24 hours, so a setting that had been turned into that limit
        // would be noticed.
        app.clock.advance(48h);
        QVERIFY(!window.locked());
        QCOMPARE(app.memoText(), kGiroText);
        return;
    }
    // With the minute already gone this makes 1 + 1438 = 1439 minutes, one short of the limit; the
    // next advance reaches 1440.
    app.clock.advance(std::chrono::minutes(lockMinutes) - 2min);
    QVERIFY(!window.locked());
    app.clock.advance(1min);
    QVERIFY(window.locked());
    // The time starts again at the unlock.
    app.scriptLogin(kReadPassword);
    // While locked, this command asks for the password instead of locking again.
    window.btsperrenClick();
    QVERIFY(!window.locked());
    // Counted from the start of the run this would be minute 1441 and lock at once; counted from
    // the unlock it is the first.
    app.clock.advance(1min);
    QVERIFY(!window.locked());
}

// Another key file put in place while locked, with the same passwords, opens
// nothing: the run's key sequence is not in it.
void IdleLockTest::swappedKeyFileRefused_data()
{
    QTest::addColumn<bool>("protectedSwap");
    QTest::newRow("plain") << false;
    QTest::newRow("protected") << true;
}

void IdleLockTest::swappedKeyFileRefused()
{
    QFETCH(bool, protectedSwap);

    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    // Locking by hand opens the unlock dialog too. No answer is queued, so it is cancelled and the
    // window stays locked while the file is exchanged.
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(window.locked());

    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    // The bytes are kept to put the run's own key file back at the end, which shows that the
    // refusal came from the file and not from the password.
    const QByteArray original = app.readFile(QStringLiteral("zettelhort.ovl"));
    Tpass pass;
    pass.slot(1) = kReadPassword;
    pass.slot(2) = kAuthorPassword;
    pass.slot(3) = kAdminPassword;
    QVERIFY(QFile::remove(keyFile));
    if (protectedSwap)
        WriteProtectedKeyFile(
            keyFile, SealKeySequence("fremd", pass, std::nullopt, keyFile, kMinimumKeyDerivationCost));
    else
        WriteKeyFile(keyFile, pass, {}, true);

    // The author's password is typed, then the dialog asks again.
    QStringList notes;
    // Two dialogs are expected from one request: the first gets the password, the empty entry
    // stands for cancelling the second.
    for (const QByteArray& typed : {kAuthorPassword, QByteArray()}) {
        // The password is captured by value because the loop variable is gone when the dialog
        // opens; the notes are shared by reference and must outlive both answers.
        app.dialogs.modalAnswers.push_back([&notes, typed](QDialog& dialog) {
            auto& login = static_cast<TFSecurity&>(dialog);
            // Asked relative to the dialog, so the note's own visibility counts even if the dialog
            // is not on the screen.
            notes << (login.note->isVisibleTo(&dialog) ? login.note->text() : QString());
            if (typed.isEmpty())
                return int(QDialog::Rejected);
            login.pwAutor->setText(QString::fromLatin1(typed));
            login.Button1->click();
            return login.result();
        });
    }
    window.btsperrenClick();
    QVERIFY(window.locked());
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList({QStringLiteral("Mit diesem Passwort kann das Fenster nicht entsperrt werden!")}));
    // The first dialog has nothing to explain. The second says why a password that is right in
    // itself did not help.
    QCOMPARE(
        notes,
        QStringList({QString(), QStringLiteral("Die Schlüsseldatei gehört nicht mehr zu dieser Sitzung.")}));
    QVERIFY(!ContentVisible(window));
    QCOMPARE(window.memo()->toPlainText(), QString());

    // The run's own key file back in place opens it again.
    app.writeFile(QStringLiteral("zettelhort.ovl"), original);
    // The same password as the one refused above now opens the window.
    app.scriptLogin(kAuthorPassword);
    window.btsperrenClick();
    QVERIFY(!window.locked());
    QCOMPARE(app.memoText(), kGiroText);
}

// The lock comes while a message box is open: the box stays, covered and
// deaf to keys and clicks; the unlock dialog opens above it; after the unlock
// the user answers it.
void IdleLockTest::messageBoxStaysOpenUnanswered()
{
    // Checks inside the box's event loop leave just their own lambda when they fail, so the flag
    // set near its end is tested after the box has closed.
    AppFixture app;
    TFmain& window = Start(app, kReadPassword);
    QWidget* unlockOwner = nullptr;
    bool checked = false;
    app.dialogs.messagePlays.push_back([&](const MessageRequest& request) {
        return RealBox(request, [&](QMessageBox& box, const QList<QPushButton*>& buttons) {
            // Queued before the clock moves, since reaching the fifth minute opens the unlock
            // dialog within that call.
            app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
                unlockOwner = dialog.parentWidget();
                return int(QDialog::Rejected);
            });
            app.clock.advance(5min);
            QVERIFY(window.locked());
            // The dialog must be a child of the box. A box that is modal blocks the main window,
            // so a dialog put there could end up behind it.
            QCOMPARE(unlockOwner, &box);
            QVERIFY(box.isVisible());
            QVERIFY(ControlOf<QWidget>(box, "LockCover")->isVisible());
            QVERIFY(!ContentVisible(window));
            // Three ways to answer a box: a click, the space bar on a focused button and Escape.
            // None may close it or count as a click while it is covered.
            QTest::mouseClick(buttons.front(), Qt::LeftButton);
            QTest::keyClick(buttons.front(), Qt::Key_Space);
            QTest::keyClick(&box, Qt::Key_Escape);
            QVERIFY(box.isVisible());
            QVERIFY(!box.clickedButton());

            app.scriptLogin(kReadPassword);
            ClickUnlock(box);
            QVERIFY(!window.locked());
            QVERIFY(box.isVisible());
            QCOMPARE(app.memoText(), kGiroText);
            checked = true;
            // Closes the box and so ends exec(); the program gets index 0 from RealBox.
            QTest::mouseClick(buttons.front(), Qt::LeftButton);  // now the user answers
        });
    });
    ControlOf(window, "ber1")->trigger();  // the about box
    QVERIFY(checked);
    // The cancelled unlock and the right password brought no message of their own, so the about
    // box is the sole one.
    QCOMPARE(app.dialogs.messages.size(), 1);
}

// The save question open at the lock: the edits stay hidden, and the answer
// given after the unlock saves them.
void IdleLockTest::saveQuestionAnsweredAfterUnlock()
{
    // The edits exist nowhere but in the memo when the question appears, so a lock that wiped them
    // would leave nothing to save.
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    ControlOf(window, "btedit")->trigger();
    window.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.memo(), QStringLiteral("neu"));
    bool checked = false;
    app.dialogs.messagePlays.push_back([&](const MessageRequest& request) {
        return RealBox(request, [&](QMessageBox& box, const QList<QPushButton*>& buttons) {
            app.clock.advance(5min);
            QVERIFY(window.locked());
            QVERIFY(!ContentVisible(window));
            // Return would press the focused "Ja" and save before anyone has given a password.
            QTest::keyClick(buttons.front(), Qt::Key_Return);
            QVERIFY(box.isVisible());
            app.scriptLogin(kAuthorPassword);
            ClickUnlock(box);
            QVERIFY(!window.locked());
            // The edits are back in the memo while the question still waits for its answer.
            QCOMPARE(app.memoText(), kGiroText + QStringLiteral("neu"));
            checked = true;
            QTest::mouseClick(buttons.front(), Qt::LeftButton);  // "Ja"
        });
    });
    // Leaving an entry with unsaved edits raises the question; this call returns after it is
    // answered.
    app.clickNode(QStringLiteral("Mail"));
    QVERIFY(checked);
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList({QStringLiteral("Sollen die Änderungen gespeichert werden?")}));
    // The memo works with plain line feeds and the file gets CR LF. The added word ends the file
    // with no line break after it.
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), QByteArray("Konto 4711\r\nPIN 1234\r\nneu"));
}

// The catalogue editor open with typed fields: covered, not closed, and the
// fields are there after the unlock.
void IdleLockTest::catalogueEditorKeepsTypedFields()
{
    AppFixture app;
    // Puts the real editor behind the command, so the dialog passed to the answer below is a
    // Tfedit and the cast to it holds.
    app.commands.editCatalogue = OpenCatalogueEditor;
    TFmain& window = Start(app, kAuthorPassword);
    bool checked = false;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& editor = static_cast<Tfedit&>(dialog);
        // The editor must be on the screen for the visibility checks below to mean anything.
        editor.show();
        ControlsOf(editor).Name->setText(QStringLiteral("Sparkonto"));
        ControlsOf(editor).pfad->setText(QStringLiteral("spar.vl"));
        app.clock.advance(5min);
        const auto* cover = editor.findChild<QWidget*>(QStringLiteral("LockCover"));
        // QVERIFY cannot be used here: it returns without a value, and this lambda must return an
        // int. Leaving early keeps the flag false and the test fails on it.
        if (!window.locked() || !editor.isVisible() || !cover || !cover->isVisible())
            return int(QDialog::Rejected);
        // A key that got through the cover would make the name "Sparkontox" and fail the
        // comparison below.
        QTest::keyClicks(ControlsOf(editor).Name, QStringLiteral("x"));
        app.scriptLogin(kAuthorPassword);
        ClickUnlock(editor);
        checked = !window.locked() && editor.isVisible() &&
            ControlsOf(editor).Name->text() == QStringLiteral("Sparkonto") &&
            ControlsOf(editor).pfad->text() == QStringLiteral("spar.vl");
        editor.hide();
        return int(QDialog::Rejected);
    });
    ControlOf(window, "bteditbaum")->trigger();
    QVERIFY(checked);
}

// Text selected before the lock is no longer offered as the mouse selection,
// and our clipboard text goes unless Zwischenablage=0 keeps it.
void IdleLockTest::selectionAndClipboardCleared_data()
{
    QTest::addColumn<int>("keepSeconds");
    QTest::addColumn<bool>("clipboardKept");
    QTest::newRow("clipboard emptied") << 30 << false;
    QTest::newRow("Zwischenablage=0 keeps it") << 0 << true;
}

// Writes the ini file itself, since Start sets nothing but the lock time and this test needs the
// clipboard setting as well.
void IdleLockTest::selectionAndClipboardCleared()
{
    QFETCH(int, keepSeconds);
    QFETCH(bool, clipboardKept);

    AppFixture app;
    app.writeStandardSet();
    app.writeFile(QStringLiteral("zettelhort.ini"),
                  "[Optionen]\r\nSperrzeit=5\r\nZwischenablage=" + QByteArray::number(keepSeconds));
    app.scriptLogin(kReadPassword);
    TFmain& window = app.start();
    window.show();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ControlOf(window, "btcopy")->trigger();
    QCOMPARE(clipboard->text(), kGiroText);
    // The mouse selects a word, as X11 then offers it to other programs.
    const QRect first = window.memo()->cursorRect(window.memo()->cursorForPosition(QPoint(0, 0)));
    // Two pixels to the right of the first cursor position lies the first letter, so the double
    // click selects the word there.
    QTest::mouseDClick(window.memo()->viewport(), Qt::LeftButton, {}, first.center() + QPoint(2, 0));
    QVERIFY(window.memo()->textCursor().hasSelection());
    // Only some platforms have a mouse selection apart from the clipboard; elsewhere both checks
    // of it are left out.
    if (clipboard->supportsSelection())
        QVERIFY(!clipboard->text(QClipboard::Selection).isEmpty());

    app.clock.advance(5min);
    QVERIFY(window.locked());
    if (clipboard->supportsSelection())
        QCOMPARE(clipboard->text(QClipboard::Selection), QString());
    QCOMPARE(clipboard->text(), clipboardKept ? kGiroText : QString());
}

// Unsaved text cannot be fetched again from the file, so this lock hides the memo and keeps its
// content, where a lock without edits empties it.
void IdleLockTest::unsavedEditsStayAndComeBack()
{
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    ControlOf(window, "btedit")->trigger();
    window.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.memo(), QStringLiteral("neu"));
    const QString edited = kGiroText + QStringLiteral("neu");

    app.clock.advance(5min);
    QVERIFY(window.locked());
    QVERIFY(!ContentVisible(window));
    // Whoever finds the window can neither drop nor save the edits.
    QVERIFY(!ControlOf(window, "Beenden1")->isEnabled());
    // The handler is called past its disabled action and must refuse too. The following close()
    // takes the other way out, the window's close request.
    window.Beenden1Click();
    QVERIFY(!window.close());
    QVERIFY(!app.dialogs.ended());
    QCoreApplication::processEvents();  // the close request asks for the password (cancelled)
    // Three dialogs so far: the login, the one at the lock and the one the close request posted to
    // the event loop.
    QCOMPARE(app.dialogs.modalCount, 3);
    QVERIFY(window.locked());

    app.scriptLogin(kAuthorPassword);
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(!window.locked());
    QCOMPARE(app.memoText(), edited);
    // The unlock restores the editing state with the text: still modified, still writable, so
    // saving goes on as if there had been no lock.
    QVERIFY(window.modified());
    QVERIFY(!window.memo()->isReadOnly());
    QCOMPARE(window.statusText(1), QStringLiteral("Bearbeitung"));
    ControlOf(window, "btsave")->trigger();
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), QByteArray("Konto 4711\r\nPIN 1234\r\nneu"));
}

void IdleLockTest::onlyTheRunsRoleUnlocks_data()
{
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QByteArray>("other");

    // Other roles' passwords are valid in the key file and still refused, even a higher one. The
    // last two rows fit no role at all.
    QTest::newRow("read run, author typed") << kReadPassword << kAuthorPassword;
    QTest::newRow("read run, administrator typed") << kReadPassword << kAdminPassword;
    QTest::newRow("author run, read typed") << kAuthorPassword << kReadPassword;
    QTest::newRow("administrator run, wrong typed") << kAdminPassword << QByteArray("Admin");
    QTest::newRow("administrator run, empty") << kAdminPassword << QByteArray();
}

void IdleLockTest::onlyTheRunsRoleUnlocks()
{
    QFETCH(QByteArray, role);
    QFETCH(QByteArray, other);

    AppFixture app;
    TFmain& window = Start(app, role);
    const QString roleName = window.statusText(0);
    const int runRole = window.session().Role;
    // The three answers are used up in this order by one lock: after a refusal the dialog opens
    // again, so a single advance of the clock ends unlocked.
    app.scriptLogin(other);
    app.scriptLogin(other);
    app.scriptLogin(role);
    app.clock.advance(5min);

    QVERIFY(!window.locked());
    // One login and three unlock dialogs, of which two were refused with a message each.
    QCOMPARE(app.dialogs.modalCount, 4);
    const QString refusal = QStringLiteral("Mit diesem Passwort kann das Fenster nicht entsperrt werden!");
    QCOMPARE(MessageTexts(app.dialogs), QStringList({refusal, refusal}));
    QCOMPARE(app.dialogs.messages.front().caption, QStringLiteral("Fehler"));
    QCOMPARE(window.statusText(0), roleName);  // the role never changes in a run
    QCOMPARE(window.session().Role, runRole);
    QCOMPARE(app.memoText(), kGiroText);
}

void IdleLockTest::passwordReadAnew()
{
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(window.locked());

    // The author's password changed since the login; the key sequence stays.
    Tpass pass;
    pass.slot(1) = kReadPassword;
    pass.slot(2) = "neu";
    pass.slot(3) = kAdminPassword;
    // The run's key sequence goes into the new file, unlike in the swapped file above, so the file
    // still belongs to this run.
    WriteKeyFile(app.path(QStringLiteral("zettelhort.ovl")), pass, app.keySequence, false);
    app.scriptLogin(kAuthorPassword);
    // The old password fails against the new file and the new one opens it, which a password
    // remembered from the login would turn around.
    app.scriptLogin("neu");
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(!window.locked());
    QCOMPARE(MessageTexts(app.dialogs).size(), 1);

    // A key file that went missing opens nothing and ends nothing.
    ControlOf(window, "btsperren")->trigger();
    // Removed once the window is locked, so that it is the unlock that meets the missing file.
    QVERIFY(QFile::remove(app.path(QStringLiteral("zettelhort.ovl"))));
    app.scriptLogin("neu");
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(window.locked());
    QVERIFY(!app.dialogs.ended());
    QVERIFY(MessageTexts(app.dialogs).last().startsWith(QStringLiteral("Die Schlüsseldatei ")));
    QVERIFY(MessageTexts(app.dialogs).last().endsWith(QStringLiteral(" fehlt.")));
}

void IdleLockTest::abbruchStaysLocked()
{
    AppFixture app;
    TFmain& window = Start(app, kReadPassword);
    // Cancelling must win over a right password: the dialog's result decides, not what its field
    // holds.
    app.dialogs.modalAnswers.push_back([](QDialog& dialog) {
        auto& login = static_cast<TFSecurity&>(dialog);
        login.pwAutor->setText(QString::fromLatin1(kReadPassword));
        login.Button2->click();  // Abbruch, with the right password typed
        return login.result();
    });
    // One call both locks and opens the unlock dialog, so the answer above had to be queued first.
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(window.locked());
    QVERIFY(!app.dialogs.ended());
    QVERIFY(app.dialogs.messages.isEmpty());

    // Asked again by the button or by "Sperren".
    app.scriptLogin(kReadPassword);
    window.btsperrenClick();
    QVERIFY(!window.locked());
    QCOMPARE(app.memoText(), kGiroText);
}

void IdleLockTest::ctrlLLocks()
{
    AppFixture app;
    // A lock time of 0 turns off the idle lock and leaves the command working.
    TFmain& window = Start(app, kReadPassword, 0);
    QAction* lock = ControlOf(window, "btsperren");
    QVERIFY(ControlOf<QMenu>(window, "Datei1")->actions().contains(lock));
    QCOMPARE(lock->text(), QStringLiteral("Sperren"));
    // Shortcuts are delivered to the active window; without activation the key press would go
    // unnoticed and the test would fail for no fault of the lock.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(window.locked());
    QVERIFY(!ContentVisible(window));
}

// Runs the private slots in a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT stands in this source file.
QTEST_MAIN(IdleLockTest)
#include "tst_idle_lock.moc"
