// Editing and saving: the commands' states, the save question, the memo's
// clipboard and undo commands, failed and refused saves, and byte-exact
// round trips of unchanged documents.

#include "app_fixture.h"

#include "crypto/document.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>
#endif

using namespace zh;
using namespace zh::test;

namespace {

// Tests compare the whole list of messages with this text, so a second question or an unexpected
// error box fails them as surely as a missing question.
const QString kSaveQuestion = QStringLiteral("Sollen die Änderungen gespeichert werden?");
// The stored form of giro.vl in the standard set, with CR LF breaks; the memo shows the same text
// with "\n". It ends in a break, so text typed at the end forms a third line and the file becomes
// kGiroPlain plus that text.
const QByteArray kGiroPlain = "Konto 4711\r\nPIN 1234\r\n";

// Starts as author on the standard set and begins editing the first document.
TFmain& StartEditing(AppFixture& app)
{
    // Editing begins before the memo gets the focus, so keys sent afterwards meet a memo that
    // takes input.
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    window.show();
    ControlOf(window, "btedit1")->trigger();
    window.memo()->setFocus();
    return window;
}

// The two answers to the save question, by button index.
void AnswerRows()
{
    // The number is the index into the box's buttons, "&Ja" then "&Nein": 0 saves the edited
    // document, 1 drops the edit.
    QTest::addColumn<int>("answer");
    QTest::newRow("Ja") << 0;
    QTest::newRow("Nein") << 1;
}

#ifdef Q_OS_UNIX
// Writes beyond `bytes` fail (EFBIG) while this lives, also for root.
class FileSizeLimit {
public:
    // The limit holds for the whole process, not for one file, so an object of this class should
    // live only around the save under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. With the signal ignored, the write returns an error
        // instead, which the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered. A process without privileges cannot raise a hard limit
        // again, and the destructor has to put the old value back.
        const rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};
#else
// Does nothing here, but the type must exist because failedSaveKeepsText names it on every
// platform. The row that would create one is added on Unix only.
struct FileSizeLimit {
    explicit FileSizeLimit(int) {}
};
#endif

// The file error of a file that cannot be written: its path, then the cause.
// A path below a regular file fails already at the lock the save takes.
bool IsWriteError(const QString& text, const QString& path)
{
    // The path is escaped because its dots, and backslashes on Windows, have a meaning in a
    // pattern. The final \S asks for some cause after the colon without fixing its wording, which
    // comes from the system.
    const QRegularExpression wording(QStringLiteral("^Datei %1 kann nicht (erstellt|gesperrt) werden: \\S")
                                         .arg(QRegularExpression::escape(QDir::toNativeSeparators(path))));
    return wording.match(text).hasMatch();
}

// Edits made with the mouse alone.
enum class MouseEdit {
    // Each value is one way to change the text without a key press in the memo;
    // mouseEditsAskBeforeLeaving plays it out.
    Drop,
    MiddleButtonPaste,
    PopupPaste,
    PopupUndo
};

void TypeAtEnd(TFmain& window, const QString& text)
{
    // The cursor is moved by a call and not by a key, because a key press alone already counts as
    // a change (see arrowKeyCountsAsChange). The text itself goes in as real key events.
    window.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.memo(), text);
}

}  // namespace

// Lets the enum travel through the QVariant of a test data column. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MouseEdit)

class EditingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name and runs a slot ending in _data before its partner to fill
    // the rows. Renaming one of a pair without the other breaks the link.
    void editCommandStates();
    void saveWritesOneBase64LinePerLine();
    void saveInPatternShowsFirstTab();
    void saveKeepsTheStoredDocument();
    void longestNameSavesWithBackupsAndLocks();
    void questionOnTreeClick_data();
    void questionOnTreeClick();
    void saveQuestionIgnoresEscape();
    void arrowKeyCountsAsChange();
    void mouseEditsAskBeforeLeaving_data();
    void mouseEditsAskBeforeLeaving();
    void pasteIntoReadOnlyMemoChangesNothing();
    void questionOnClose_data();
    void questionOnClose();
    void tabChangeAsksFirst_data();
    void tabChangeAsksFirst();
    void failedSaveKeepsText_data();
    void failedSaveKeepsText();
    void failedSaveStopsTreeClick();
    void unstorableCharacterRefused();
    void unchangedSaveKeepsFile_data();
    void unchangedSaveKeepsFile();
    void copyPutsWholeText();
    void singleFileSaveShowsTheFileAgain();
};

void EditingTest::editCommandStates()
{
    AppFixture app;
    TFmain& window = StartEditing(app);
    QVERIFY(!window.memo()->isReadOnly());
    QVERIFY(ControlOf(window, "btsave")->isEnabled() && ControlOf(window, "btsave1")->isEnabled());
    QVERIFY(!ControlOf(window, "btedit")->isEnabled() && !ControlOf(window, "btedit1")->isEnabled());
    QCOMPARE(window.statusText(1), QStringLiteral("Bearbeitung"));
    // Beginning to edit is not yet a change, so a document can be left at this point without the
    // save question.
    QVERIFY(!window.modified());
}

void EditingTest::saveWritesOneBase64LinePerLine()
{
    AppFixture app;
    TFmain& window = StartEditing(app);
    TypeAtEnd(window, QStringLiteral("Neu\tmit Tab"));
    QVERIFY(window.modified());
    ControlOf(window, "btsave")->trigger();
    QVERIFY(!window.modified());
    QVERIFY(window.memo()->isReadOnly());
    QCOMPARE(window.statusText(1), QStringLiteral("Anzeige"));
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\nNeu\tmit Tab"));
    const QByteArray file = app.readFile(QStringLiteral("giro.vl"));
    const QList<QByteArray> lines = file.split('\n');
    // Splitting at "\n" leaves the "\r" of each CR LF on its line, which is why the pattern below
    // allows one at the end.
    QCOMPARE(lines.size(), 3);  // no final line break
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*=*\\r?$"));
    for (const QByteArray& line : lines)
        QVERIFY2(base64.match(QString::fromLatin1(line)).hasMatch(), line.constData());
    // The breaks between the stored lines are CR LF, and the last line has none because the typed
    // text does not end in a break.
    QVERIFY(lines[0].endsWith('\r') && lines[1].endsWith('\r') && !lines[2].endsWith('\r'));
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")),
             QByteArray("Konto 4711\r\nPIN 1234\r\nNeu\tmit Tab"));
}

void EditingTest::saveInPatternShowsFirstTab()
{
    AppFixture app;
    TFmain& window = StartEditing(app);
    // StartEditing had begun to edit giro.vl. Nothing was typed, so this click leaves it without a
    // question, and editing has to be started again for the second card.
    app.clickNode(QStringLiteral("Karten"));
    window.tabs()->setCurrentIndex(1);
    ControlOf(window, "btedit")->trigger();
    TypeAtEnd(window, QStringLiteral("!"));
    ControlOf(window, "btsave1")->trigger();
    // Saving goes back to the first tab, so the memo shows karte1 while the "!" must have gone to
    // karte2.vl, the tab that was being edited.
    QCOMPARE(window.tabs()->currentIndex(), 0);
    QCOMPARE(app.memoText(), QStringLiteral("Karte eins\n"));
    QCOMPARE(app.decryptFile(QStringLiteral("karte2.vl")), QByteArray("Karte zwei\r\n!"));
}

void EditingTest::saveKeepsTheStoredDocument()
{
    AppFixture app;
    // Written before the program starts, so that the limit of two backups holds from the first
    // save. Three saves then force the oldest backup out.
    app.writeFile(QStringLiteral("zettelhort.ini"), "[Optionen]\r\nSicherungen=2\r\n");
    TFmain& window = StartEditing(app);
    QByteArray stored = app.readFile(QStringLiteral("giro.vl"));
    QList<QByteArray> replaced;
    // In the first round editing is already on from StartEditing; the later rounds need the
    // command, since each save ends editing.
    for (const QString& typed : {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}) {
        ControlOf(window, "btedit")->trigger();
        TypeAtEnd(window, typed);
        ControlOf(window, "btsave")->trigger();
        // std::exchange hands over the bytes from before this save while storing the new ones. The
        // list grows by the original, then the file with "eins", then the one with "zwei"; the
        // file with "drei" is never replaced.
        replaced.append(std::exchange(stored, app.readFile(QStringLiteral("giro.vl"))));
    }
    // The last two documents that a save replaced, as they were stored.
    QList<QByteArray> kept;
    // The comparison below also fixes the order: ListBackups has to give the older backup first.
    for (const Backup& backup : ListBackups(app.path(QStringLiteral("Sicherung")), QStringLiteral("giro.vl")))
        kept.append(app.readFile(QStringLiteral("Sicherung/") + QFileInfo(backup.path).fileName()));
    // mid(1) drops the original, the oldest of the three replaced files. Encrypted bytes are
    // compared, so a backup must be an exact copy and not a new encryption of the same text.
    QCOMPARE(kept, replaced.mid(1));
    // The folder is no document of any entry.
    app.clickNode(QStringLiteral("Karten"));
    QCOMPARE(window.tabCaptions(), QStringList({QStringLiteral("karte1"), QStringLiteral("karte2")}));
}

void EditingTest::longestNameSavesWithBackupsAndLocks()
{
    AppFixture app;
    // 255 bytes as the file system stores it: the longest name there may be.
    const QString name = QString(125, QChar(0xe4)) + QStringLiteral("ab.vl");
    // In UTF-8 the 125 umlauts take two bytes each, 250 in all, and "ab.vl" adds 5. Anything
    // appended to such a name would be too long, so the lock and the backups cannot simply extend
    // it.
    QCOMPARE(QFile::encodeName(name).size(), 255);
    app.writeStandardSet();
    // The catalogue holds one byte per character, so 125 bytes of 0xe4 name the same file as the
    // QString above. It is written after the standard set to take the place of the catalogue
    // there.
    app.writeCatalogue("[A]\r\nRoot=Lang\r\n0b=Langer Name\r\n0d=" + QByteArray(125, '\xe4') + "ab.vl\r\n");
    app.writeDocument(name, "alt\r\n");
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    window.show();
    QCOMPARE(app.memoText(), QStringLiteral("alt\n"));
    for (const QString& typed : {QStringLiteral("eins"), QStringLiteral("zwei")}) {
        ControlOf(window, "btedit")->trigger();
        // The lock exists from the start of editing, before anything is typed, and the check after
        // the loop wants it gone once the last save has ended editing.
        QVERIFY(QFile::exists(EditLockPath(app.path(name))));
        TypeAtEnd(window, typed);
        ControlOf(window, "btsave")->trigger();
        QVERIFY(!window.modified());
    }
    QCOMPARE(MessageTexts(app.dialogs), QStringList());
    // The document ended in a break, so "eins" opened a new line, and "zwei" was typed at the end
    // of that same line.
    QCOMPARE(app.decryptFile(name), QByteArray("alt\r\neinszwei"));
    QCOMPARE(ListBackups(app.path(QStringLiteral("Sicherung")), name).size(), std::size_t(2));
    QVERIFY(!QFile::exists(EditLockPath(app.path(name))));
}

void EditingTest::questionOnTreeClick_data()
{
    AnswerRows();
}

void EditingTest::questionOnTreeClick()
{
    QFETCH(int, answer);
    AppFixture app;
    TFmain& window = StartEditing(app);
    TypeAtEnd(window, QStringLiteral("X"));
    // Answers are queued before the click, because the box opens and is answered while clickNode
    // is still running.
    app.dialogs.messageAnswers.push_back(answer);
    app.clickNode(QStringLiteral("Mail"));
    QCOMPARE(app.dialogs.messages.size(), 1);
    const MessageRequest& box = app.dialogs.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Bestätigung"));
    QCOMPARE(box.text, kSaveQuestion);
    QCOMPARE(box.buttons, (QStringList{"&Ja", "&Nein"}));
    // The edited document is saved or left, and the clicked one is shown.
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), answer == 0 ? kGiroPlain + "X" : kGiroPlain);
    // The edit must never reach the document that was clicked: mail.vl stays as it was after
    // either answer.
    QCOMPARE(app.decryptFile(QStringLiteral("mail.vl")), QByteArray("mail@example.org\r\n"));
    QCOMPARE(app.memoText(), QStringLiteral("mail@example.org\n"));
    QVERIFY(!window.modified());
    QVERIFY(window.memo()->isReadOnly());
}

void EditingTest::saveQuestionIgnoresEscape()
{
    AppFixture app;
    TFmain& window = StartEditing(app);
    TypeAtEnd(window, QStringLiteral("X"));
    // Esc, then the close box (both -1), then Ja.
    app.dialogs.messageAnswers = {-1, -1, 0};
    app.clickNode(QStringLiteral("Mail"));
    // Each -1 brings the same question again, and only the third answer, 0, lets the click go on.
    // That makes three boxes for a single click.
    QCOMPARE(MessageTexts(app.dialogs), QStringList(3, kSaveQuestion));
    for (const MessageRequest& box : app.dialogs.messages)
        QVERIFY(!box.escapable);
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kGiroPlain + "X");
}

void EditingTest::arrowKeyCountsAsChange()
{
    AppFixture app;
    TFmain& window = StartEditing(app);
    // The key only moves the cursor and leaves the text as it was, yet the document counts as
    // changed from then on.
    QTest::keyClick(window.memo(), Qt::Key_Down);
    QVERIFY(window.modified());
    app.dialogs.messageAnswers.push_back(1);
    app.clickNode(QStringLiteral("Mail"));
    QCOMPARE(MessageTexts(app.dialogs), QStringList{kSaveQuestion});
}

void EditingTest::mouseEditsAskBeforeLeaving_data()
{
    QTest::addColumn<MouseEdit>("edit");
    QTest::addColumn<bool>("close");  // leave by a close request, else by a click in the tree
    // The bytes expected in giro.vl after the question has been answered with Ja.
    QTest::addColumn<QByteArray>("saved");
    const struct {
        const char* name;
        MouseEdit edit;
        QByteArray saved;
    } edits[] = {
        {"drop", MouseEdit::Drop, kGiroPlain + "gezogen"},
        {"middle-button paste", MouseEdit::MiddleButtonPaste, kGiroPlain + "markiert"},
        {"pop-up paste", MouseEdit::PopupPaste, kGiroPlain + "eingef\xfcgt"},
        {"pop-up undo", MouseEdit::PopupUndo, kGiroPlain},
    };
    // Each edit is left both ways, which gives eight rows. The texts are in the stored encoding,
    // so the "ü" of the pasted word is the single byte 0xfc.
    for (const auto& row : edits) {
        QTest::addRow("%s, tree click", row.name) << row.edit << false << row.saved;
        QTest::addRow("%s, close", row.name) << row.edit << true << row.saved;
    }
}

void EditingTest::mouseEditsAskBeforeLeaving()
{
    QFETCH(MouseEdit, edit);
    QFETCH(bool, close);
    QFETCH(QByteArray, saved);
    // The skip comes before the fixture is built, so nothing has to be started on platforms
    // without a selection clipboard.
    if (edit == MouseEdit::MiddleButtonPaste && !QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection clipboard");
    AppFixture app;
    TFmain& window = StartEditing(app);
    // The position taken below from the cursor is only useful for mouse events once the window is
    // really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit* memo = window.memo();
    memo->moveCursor(QTextCursor::End);
    // cursorRect counts from the viewport's corner, so the mouse and drag events below go to the
    // viewport and not to the memo itself.
    const QPoint end = memo->cursorRect().center();  // in the viewport
    switch (edit) {
    case MouseEdit::Drop: {
        QMimeData text;
        text.setText(QStringLiteral("gezogen"));
        // The events are sent by hand in the order a real drag produces: enter, move, drop. No
        // drag is running, so the test does not depend on the window system.
        QDragEnterEvent enter(end, Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(memo->viewport(), &enter);
        QDragMoveEvent move(end, Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(memo->viewport(), &move);
        QDropEvent drop(QPointF(end), Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(memo->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        break;
    }
    case MouseEdit::MiddleButtonPaste:
        QGuiApplication::clipboard()->setText(QStringLiteral("markiert"), QClipboard::Selection);
        QTest::mouseClick(memo->viewport(), Qt::MiddleButton, {}, end);
        break;
    case MouseEdit::PopupPaste:
        QGuiApplication::clipboard()->setText(QStringLiteral("eingefügt"));
        RightClick(memo->viewport(), end);
        ChooseFromMenu(ControlOf<QMenu>(window, "MenuMemo"), ControlOf(window, "ausderZwischenablage1"));
        break;
    case MouseEdit::PopupUndo:
        // The undo needs something to take back. Afterwards the text equals the stored one again,
        // and the question is still expected, because the undo itself counts as an edit.
        TypeAtEnd(window, QStringLiteral("Y"));
        MainWindowTestAccess::setModified(window, false);  // as if only the undo had happened
        RightClick(memo->viewport(), end);
        ChooseFromMenu(ControlOf<QMenu>(window, "MenuMemo"), ControlOf(window, "EingabeRckgngig1"));
        break;
    }
    // The expected bytes are brought to the memo's line breaks. replace works in place, so it gets
    // a copy; the last check still needs the original with CR LF.
    QCOMPARE(app.memoText().toLatin1(), QByteArray(saved).replace("\r\n", "\n"));

    app.dialogs.messageAnswers.push_back(0);
    if (close)
        QVERIFY(window.close());
    else
        app.mouseClickNode(QStringLiteral("Mail"));
    // Whichever way the document is left, there is exactly one question, although the mouse edit
    // reached the memo without any key press there.
    QCOMPARE(MessageTexts(app.dialogs), QStringList{kSaveQuestion});
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), saved);
}

void EditingTest::pasteIntoReadOnlyMemoChangesNothing()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    QGuiApplication::clipboard()->setText(QStringLiteral("fremd"));
    // The command is triggered directly, without opening the menu, while the memo is still in
    // display mode.
    ControlOf(window, "ausderZwischenablage1")->trigger();
    ControlOf(window, "EingabeRckgngig1")->trigger();  // loading left nothing to undo
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\n"));
    QVERIFY(!window.modified());
}

void EditingTest::questionOnClose_data()
{
    AnswerRows();
}

void EditingTest::questionOnClose()
{
    QFETCH(int, answer);
    AppFixture app;
    TFmain& window = StartEditing(app);
    TypeAtEnd(window, QStringLiteral("Z"));
    app.dialogs.messageAnswers.push_back(answer);
    // close() returns true only if the window accepted the close event, so neither answer may keep
    // the window open.
    QVERIFY(window.close());
    QCOMPARE(MessageTexts(app.dialogs), QStringList{kSaveQuestion});
    QVERIFY(app.readFile(QStringLiteral("zettelhort.ini")).contains("DateiAnzeige=0"));
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), answer == 0 ? kGiroPlain + "Z" : kGiroPlain);
}

void EditingTest::tabChangeAsksFirst_data()
{
    AnswerRows();
}

void EditingTest::tabChangeAsksFirst()
{
    QFETCH(int, answer);
    AppFixture app;
    TFmain& window = StartEditing(app);
    // Leaves giro.vl without a question, as nothing was typed there. Editing then starts on
    // karte1, the first tab of the entry.
    app.clickNode(QStringLiteral("Karten"));
    ControlOf(window, "btedit")->trigger();
    TypeAtEnd(window, QStringLiteral("+"));
    app.dialogs.messageAnswers.push_back(answer);
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(MessageTexts(app.dialogs), QStringList{kSaveQuestion});
    // The change of tab is carried out after both answers. Unlike the save command, a save made
    // through this question does not lead back to the first tab.
    QCOMPARE(window.tabs()->currentIndex(), 1);
    QCOMPARE(app.memoText(), QStringLiteral("Karte zwei\n"));
    QVERIFY(!window.modified());
    // The "+" belongs to the tab being left. With Ja it must be in karte1.vl, not in the file of
    // the tab just chosen.
    QCOMPARE(app.decryptFile(QStringLiteral("karte1.vl")),
             QByteArray(answer == 0 ? "Karte eins\r\n+" : "Karte eins\r\n"));
}

void EditingTest::failedSaveKeepsText_data()
{
    // With true the save goes to giro.vl itself under the size limit; with false it goes to a path
    // that cannot exist, because giro.vl is a file and not a folder.
    QTest::addColumn<bool>("sizeLimit");
    QTest::newRow("path below a regular file") << false;
#ifdef Q_OS_UNIX
    QTest::newRow("file size limit") << true;
#endif
}

void EditingTest::failedSaveKeepsText()
{
    QFETCH(bool, sizeLimit);
    AppFixture app;
    TFmain& window = StartEditing(app);
    TypeAtEnd(window, QStringLiteral("wichtig"));
    const QByteArray before = app.readFile(QStringLiteral("giro.vl"));
    // The names are listed before the save, so that any file it leaves behind shows up as a
    // difference afterwards.
    const QStringList filesBefore = QDir(app.folder()).entryList(QDir::Files);
    // Failures that hold for root too.
    const QString target =
        sizeLimit ? app.path(QStringLiteral("giro.vl")) : app.path(QStringLiteral("giro.vl/x.vl"));
    // Redirects the save for the path row; for the size row the path names the same giro.vl as
    // before.
    MainWindowTestAccess::setCurrentFile(window, target);
    {
        // The optional ends the limit with this block. Otherwise later writes in the process,
        // including the test's own output to a file, could fail too.
        std::optional<FileSizeLimit> limit;
        if (sizeLimit)
            limit.emplace(8);
        ControlOf(window, "btsave")->trigger();
    }
    QCOMPARE(app.dialogs.messages.size(), 1);
    QCOMPARE(app.dialogs.messages.front().caption, QStringLiteral("Zettelhort"));
    QCOMPARE(app.dialogs.messages.front().icon, MessageIcon::Error);
    const QString& text = app.dialogs.messages.front().text;
    // Under the size limit the busy mark of the folder's lock, written first, fails already.
    if (sizeLimit)
        QVERIFY2(text.startsWith(QStringLiteral("Datei %1 kann nicht gesperrt werden: ").arg(target)),
                 qPrintable(text));
    else
        QVERIFY2(IsWriteError(text, target), qPrintable(text));
    // A failed save leaves everything as it was during editing: the text, the edit mode and the
    // changed mark, so the user can try again.
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\nwichtig"));
    QVERIFY(!window.memo()->isReadOnly());
    QVERIFY(window.modified());
    QVERIFY(ControlOf(window, "btsave")->isEnabled());
    QCOMPARE(app.readFile(QStringLiteral("giro.vl")), before);
    QCOMPARE(QDir(app.folder()).entryList(QDir::Files), filesBefore);  // no temporary file left
    // A save that did not happen leaves no backup either. Hidden files are listed as well, and a
    // folder that does not exist gives an empty list too.
    QCOMPARE(QDir(BackupFolderOf(target)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void EditingTest::failedSaveStopsTreeClick()
{
    AppFixture app;
    TFmain& window = StartEditing(app);
    TypeAtEnd(window, QStringLiteral("wichtig"));
    // From here each save fails, so the answer Ja cannot be carried out, and the program must not
    // move on and lose the text.
    MainWindowTestAccess::setCurrentFile(window, app.path(QStringLiteral("giro.vl/x.vl")));
    app.dialogs.messageAnswers.push_back(0);
    app.clickNode(QStringLiteral("Mail"));
    QCOMPARE(app.dialogs.messages.size(), 2);  // the question, then the error
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("giro")});
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\nwichtig"));
    QVERIFY(window.modified());
    // A close request stops there too.
    app.dialogs.messageAnswers.push_back(0);
    // The second queued answer is for this question. The save fails again, and close() has to
    // report that the window stayed open.
    QVERIFY(!window.close());
}

void EditingTest::unstorableCharacterRefused()
{
    AppFixture app;
    TFmain& window = StartEditing(app);
    TypeAtEnd(window, QStringLiteral("ok "));
    // The documents store one byte per character, and the check mark has no place in that
    // encoding.
    window.memo()->insertPlainText(QStringLiteral("\u2713"));
    ControlOf(window, "btsave")->trigger();
    QCOMPARE(app.dialogs.messages.size(), 1);
    const MessageRequest& box = app.dialogs.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Fehler"));
    QVERIFY2(box.text.contains(QStringLiteral("\"\u2713\" (U+2713) in Zeile 3")), qPrintable(box.text));
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kGiroPlain);
    QVERIFY(!window.memo()->isReadOnly());
    QVERIFY(window.modified());
    QVERIFY(app.memoText().endsWith(QStringLiteral("ok \u2713")));
}

void EditingTest::unchangedSaveKeepsFile_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("endsWithLineBreak");
    QTest::addColumn<QString>("shown");
    // The literals are split because a hex escape takes in every hex digit that follows: without
    // the gap, "\xdf" and "e" would be read as one number.
    QTest::newRow("umlauts and euro") << QList<QByteArray>{"Gr\xfc\xdf"
                                                           "e, 5 \x80 \x96 Stra\xdf"
                                                           "e",
                                                           "\xc4\xd6\xdc \xe4\xf6\xfc"}
                                      << true << QStringLiteral("Grüße, 5 € – Straße\nÄÖÜ äöü\n");
    // These five bytes have no character in Windows-1252. They are shown as the code points of the
    // same number, which lets them return to the same bytes.
    QTest::newRow("no-break space and unassigned bytes")
        << QList<QByteArray>{"a\xa0"
                             "b",
                             "\x81\x8d\x8f\x90\x9d"}
        << false << QStringLiteral("a\u00a0b\n\u0081\u008d\u008f\u0090\u009d");
    // Inside a line, the bytes 0, CR and LF are shown as the symbols U+2400, U+240D and U+240A, so
    // they cannot be mistaken for line breaks. The length 3 is given because the zero byte would
    // otherwise end the literal.
    QTest::newRow("zero byte, CR and LF inside lines")
        << QList<QByteArray>{QByteArray("a\0b", 3), "c\rd", "e\nf", "\r\n", ""} << true
        << QStringLiteral("a\u2400b\nc\u240dd\ne\u240af\n\u240d\u240a\n\n");
    QTest::newRow("empty lines, no final break")
        << QList<QByteArray>{"", "x", "", "y"} << false << QStringLiteral("\nx\n\ny");
    QTest::newRow("empty document") << QList<QByteArray>{} << false << QString();
}

void EditingTest::unchangedSaveKeepsFile()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, endsWithLineBreak);
    QFETCH(QString, shown);
    AppFixture app;
    app.writeStandardSet();
    // The document is built line by line, because in one flat text a CR LF inside a line could not
    // be told from a real break.
    DocumentText document;
    for (const QByteArray& line : lines)
        document.appendLine(std::string_view(line.constData(), std::size_t(line.size())));
    document.endsWithLineBreak = endsWithLineBreak;
    const std::string bytes = EncryptDocument(
        document, std::string_view(app.keySequence.constData(), std::size_t(app.keySequence.size())));
    const QByteArray file(bytes.data(), qsizetype(bytes.size()));
    // Replaces the giro.vl of the standard set before the program starts, so it is the document
    // shown after the login.
    app.writeFile(QStringLiteral("giro.vl"), file);

    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    QCOMPARE(app.memoText(), shown);
    // A final break adds an empty block: the five lines of the zero byte row give six. An empty
    // memo still has one block, hence the lower bound of 1.
    QCOMPARE(window.memo()->blockCount(), qMax<int>(1, int(lines.size()) + (endsWithLineBreak ? 1 : 0)));
    ControlOf(window, "btedit")->trigger();
    ControlOf(window, "btsave")->trigger();
    QVERIFY(app.dialogs.messages.isEmpty());
    // The encrypted bytes are compared, not the text, so a save without changes must reproduce the
    // file exactly.
    QCOMPARE(app.readFile(QStringLiteral("giro.vl")), file);
    QCOMPARE(app.memoText(), shown);
}

void EditingTest::copyPutsWholeText()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    // Emptied first, so that text left by an earlier test cannot make the check pass.
    QGuiApplication::clipboard()->clear();
    ControlOf(window, "btcopy1")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Konto 4711\nPIN 1234\n"));
    // The command copies by selecting, and the selection stays. The login here uses the reading
    // password, so copying needs no author.
    QVERIFY(window.memo()->textCursor().hasSelection());
}

void EditingTest::singleFileSaveShowsTheFileAgain()
{
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kAuthorPassword);
    // A path as argument opens that one file instead of the catalogue's first entry, which would
    // be giro.vl.
    TFmain& window = app.start({app.path(QStringLiteral("mail.vl"))});
    window.show();
    QVERIFY(ControlOf(window, "btedit")->isEnabled());
    ControlOf(window, "btedit")->trigger();
    TypeAtEnd(window, QStringLiteral("neu"));
    ControlOf(window, "btsave")->trigger();
    QCOMPARE(app.decryptFile(QStringLiteral("mail.vl")), QByteArray("mail@example.org\r\nneu"));
    // The hidden tree's entry is not shown in its place.
    QCOMPARE(app.memoText(), QStringLiteral("mail@example.org\nneu"));
    QVERIFY(window.tabCaptions().isEmpty());
    QVERIFY(ControlOf(window, "btedit")->isEnabled());
}

QTEST_MAIN(EditingTest)
#include "tst_editing.moc"
