// Several people and programs on one data folder: a save over a document
// changed on disk asks, "Bearbeiten" respects another's editing lock, and the
// window shows what others change in the shown document and the catalogue.

#include "app_fixture.h"
#include "catalogue_as_read.h"

#include "app/checked_save.h"
#include "app/document_commands.h"
#include "app/document_watch.h"
#include "app/edit_session.h"
#include "catalogue/catalogue_edits.h"
#include "documents/document_files.h"
#include "documents/edit_lock.h"
#include "platform/atomic_file.h"
#include "platform/read_file.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <variant>

#include <sys/wait.h>
#include <unistd.h>

using namespace zh;
using namespace zh::test;

namespace {

// Has to equal the text of giro.vl in the standard set, as the tests append what they type to it.
// In the file lines end in \r\n, in the memo in \n.
const QByteArray kGiroPlain = "Konto 4711\r\nPIN 1234\r\n";
const QByteArray kOtherPlain = "Fremd 1\r\n";

// Starts as author on the standard set, showing giro.vl, the window active.
TFmain& StartShowing(AppFixture& app, const QByteArray& settings = {})
{
    // Files and settings are written before app.start(), so that the program finds them when it
    // starts.
    app.writeStandardSet();
    if (!settings.isEmpty())
        app.writeFile(QStringLiteral("zettelhort.ini"), settings);
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    // QVERIFY expands to a plain return on failure, which does not compile in a function returning
    // a reference. The lambda takes that return; the failure is recorded and the window is still
    // handed back.
    [&] { QVERIFY(app.showActive()); }();
    return window;
}

// What another program does: writes the document anew, as a save does.
void WriteElsewhere(AppFixture& app, const QString& name, const QByteArray& plain)
{
    // The text is first encrypted under another name, then its bytes are put over the document in
    // one call. The helper file is removed so that it does not linger in the data folder.
    const QString temporary = QStringLiteral("anders.tmp");
    app.writeDocument(temporary, plain);
    WriteFileAtomically(app.path(name), app.readFile(temporary));
    QFile::remove(app.path(temporary));
}

// The window is activated again, as when the user comes back to it.
void Activate(TFmain& window)
{
    // sendEvent delivers before it returns, so callers can check the outcome directly afterwards.
    // It does not take ownership, which is why the event may live on the stack.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
}

// Gives the buttons of the latest message. With no message it returns an empty list, so the
// comparison fails cleanly instead of calling back() on an empty container.
QStringList QuestionButtons(const ScriptedDialogs& dialogs)
{
    return dialogs.messages.isEmpty() ? QStringList() : dialogs.messages.back().buttons;
}

}  // namespace

class SharedFolderTest : public QObject {
    Q_OBJECT

private slots:
    void saveOverChangedDocumentAsks_data();
    void saveOverChangedDocumentAsks();
    void cancelStopsTheActionThatSaved_data();
    void cancelStopsTheActionThatSaved();
    void ownSavesAskNothing();
    void ownDeletionIsNoOtherVersion();
    void editLockedDocument_data();
    void editLockedDocument();
    void staleLockTakenWithNote();
    void lockGoesWhenEditingEnds_data();
    void lockGoesWhenEditingEnds();
    void treeFollowsCatalogueChangedElsewhere();
    void shownDocumentShownAnew_data();
    void shownDocumentShownAnew();
    void changeWhileEditingReported();
};

void SharedFolderTest::saveOverChangedDocumentAsks_data()
{
    // The enum travels as a plain int, because the same number is also queued as the scripted
    // answer to the message.
    QTest::addColumn<int>("answer");
    QTest::newRow("under a new name") << int(ChangedOnDiskAnswer::SaveUnderNewName);
    QTest::newRow("overwrite") << int(ChangedOnDiskAnswer::Overwrite);
    QTest::newRow("cancel") << int(ChangedOnDiskAnswer::Cancel);
}

void SharedFolderTest::saveOverChangedDocumentAsks()
{
    QFETCH(int, answer);
    const auto chosen = ChangedOnDiskAnswer(answer);
    AppFixture app;
    TFmain& window = StartShowing(app);
    // Editing starts before the foreign write, so the typed text is based on a version that is no
    // longer on disk when it is saved.
    app.startEditing(QStringLiteral("mein"));
    WriteElsewhere(app, QStringLiteral("giro.vl"), kOtherPlain);
    // The encrypted bytes are kept, not the plain text: comparing them later also shows that the
    // file was not written again with the same content.
    const QByteArray other = app.readFile(QStringLiteral("giro.vl"));
    app.dialogs.messageAnswers.push_back(answer);
    // A taken name is refused and asked again.
    app.dialogs.textAnswers = {QStringLiteral("mail"), QStringLiteral("giro-mein")};

    // The queued answers serve the dialogs, so the whole exchange is over when keyClick returns.
    QTest::keyClick(window.memo(), Qt::Key_S, Qt::ControlModifier);

    // The question comes first; in the new-name case the refusal of "mail" follows it as the
    // second message.
    const MessageRequest& question = app.dialogs.messages.front();
    QCOMPARE(question.caption, QStringLiteral("Bestätigung"));
    QCOMPARE(question.text, ChangedOnDiskQuestion(app.path(QStringLiteral("giro.vl"))));
    QCOMPARE(question.buttons, (QStringList{"Unter neuem &Namen speichern", "&Überschreiben", "&Abbrechen"}));
    // Gives "Konto 4711\r\nPIN 1234\r\nmein": the typed text lands behind the last line break.
    const QByteArray mine = kGiroPlain + "mein";
    switch (chosen) {
    case ChangedOnDiskAnswer::SaveUnderNewName:
        // One input for the refused "mail" and one for "giro-mein".
        QCOMPARE(app.dialogs.inputs.size(), 2);
        QCOMPARE(app.dialogs.inputs[1].text, QStringLiteral("mail"));  // the refused name, to change
        QCOMPARE(MessageTexts(app.dialogs).at(1), ExistsAlreadyMessage(app.path(QStringLiteral("mail.vl"))));
        QCOMPARE(app.decryptFile(QStringLiteral("giro-mein.vl")), mine);
        QCOMPARE(app.readFile(QStringLiteral("giro.vl")), other);
        // The refused name belongs to an existing document, whose content must have survived the
        // attempt.
        QCOMPARE(app.decryptFile(QStringLiteral("mail.vl")), QByteArray("mail@example.org\r\n"));
        // The entry shows the other version; the status bar says where the text went.
        QCOMPARE(app.memoText(), QStringLiteral("Fremd 1\n"));
        QCOMPARE(window.statusText(2), SavedUnderNewNameNote(app.path(QStringLiteral("giro-mein.vl"))));
        QVERIFY(window.memo()->isReadOnly());
        break;
    case ChangedOnDiskAnswer::Overwrite:
        QCOMPARE(app.dialogs.messages.size(), 1);
        QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), mine);
        // The expected text has its \r\n turned into \n, as the memo shows it.
        QCOMPARE(app.memoText(),
                 QString::fromLatin1(mine).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(window.memo()->isReadOnly());
        break;
    case ChangedOnDiskAnswer::Cancel:
        QCOMPARE(app.dialogs.messages.size(), 1);
        // Cancelling writes nothing and keeps the text, the editing state and the save button, so
        // the user can try again.
        QCOMPARE(app.readFile(QStringLiteral("giro.vl")), other);
        QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\nmein"));
        QVERIFY(!window.memo()->isReadOnly());
        QVERIFY(window.modified());
        QVERIFY(ControlOf(window, "btsave")->isEnabled());
        break;
    }
    // A name is asked for in exactly one of the three cases.
    QVERIFY(app.dialogs.inputs.isEmpty() == (chosen != ChangedOnDiskAnswer::SaveUnderNewName));
    QVERIFY(!window.modified() || chosen == ChangedOnDiskAnswer::Cancel);
}

void SharedFolderTest::cancelStopsTheActionThatSaved_data()
{
    QTest::addColumn<bool>("close");  // else a click in the tree
    QTest::newRow("tree click") << false;
    QTest::newRow("close request") << true;
}

void SharedFolderTest::cancelStopsTheActionThatSaved()
{
    QFETCH(bool, close);
    AppFixture app;
    TFmain& window = StartShowing(app);
    app.startEditing(QStringLiteral("mein"));
    WriteElsewhere(app, QStringLiteral("giro.vl"), kOtherPlain);
    // "Ja" to saving, "Abbrechen" to the question that follows.
    app.dialogs.messageAnswers = {0, int(ChangedOnDiskAnswer::Cancel)};
    // close() returns false when the window refuses to close, which is what cancelling the save
    // must bring about.
    if (close)
        QVERIFY(!window.close());
    else
        app.mouseClickNode(QStringLiteral("Mail"));
    // Two messages: whether to save, then what to do about the changed document. A third would
    // mean that the action went on after the cancel.
    QCOMPARE(app.dialogs.messages.size(), 2);
    // A tree click that had gone through would show the tab of Mail instead.
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("giro")});
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\nmein"));
    QVERIFY(window.modified());
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kOtherPlain);
}

void SharedFolderTest::ownSavesAskNothing()
{
    AppFixture app;
    TFmain& window = StartShowing(app);
    // The second round is the telling one: it edits and saves over the file the program itself
    // wrote in the first. If that write were not remembered as its own, the question would appear
    // here.
    for (const QString& typed : {QStringLiteral("eins"), QStringLiteral("zwei")}) {
        app.startEditing(typed);
        ControlOf(window, "btsave1")->trigger();
        // Coming back to the window also checks the disk, and must not report the program's own
        // save as a change.
        Activate(window);
    }
    QVERIFY(app.dialogs.messages.isEmpty());
    // "eins" and then "zwei" are appended to the original text, which shows that both saves
    // reached the file.
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kGiroPlain + "einszwei");
    QCOMPARE(window.statusText(2), QString());
}

void SharedFolderTest::ownDeletionIsNoOtherVersion()
{
    AppFixture app;
    // Connects the real deletion to the menu command; it is set before StartShowing, which starts
    // the program.
    app.commands.deleteDocument = DeleteDocument;
    TFmain& window = StartShowing(app);
    app.startEditing(QStringLiteral("mein"));
    // "Ja" to deleting giro, "Ja" to saving the edited text when the entry is shown again.
    app.dialogs.messageAnswers = {0, 0};
    ControlOf(window, "MnDelete")->trigger();
    // Exactly two messages: the missing file must not raise the question about a version changed
    // on disk.
    QCOMPARE(app.dialogs.messages.size(), 2);
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), kGiroPlain + "mein");
}

void SharedFolderTest::editLockedDocument_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("take over") << int(LockedAnswer::TakeOver);
    QTest::newRow("show only") << int(LockedAnswer::ShowOnly);
}

void SharedFolderTest::editLockedDocument()
{
    QFETCH(int, answer);
    AppFixture app;
    TFmain& window = StartShowing(app);
    const QString giro = app.path(QStringLiteral("giro.vl"));
    // Another author edits giro: a live lock.
    auto other = AcquireEditLock(giro, false);
    // Checked before std::get is used further down, which would throw if the variant held
    // something else.
    QVERIFY(std::holds_alternative<EditLock>(other));
    // Read before the click, since taking over replaces the lock and the question has to name the
    // previous holder.
    const EditLockHolder holder = *ReadEditLock(giro);
    app.dialogs.messageAnswers.push_back(answer);

    ControlOf(window, "btedit1")->trigger();

    QCOMPARE(MessageTexts(app.dialogs), QStringList{LockedByAnotherQuestion(giro, holder)});
    QCOMPARE(QuestionButtons(app.dialogs), (QStringList{"Sperre &übernehmen", "Nur &anzeigen"}));
    QCOMPARE(app.dialogs.messages.front().defaultButton, 1);  // Return leaves the other's lock alone
    // The remaining checks turn on this one flag: taking over makes the memo writable and ends the
    // other's lock, showing only leaves both as they were.
    const bool takeOver = LockedAnswer(answer) == LockedAnswer::TakeOver;
    QCOMPARE(window.memo()->isReadOnly(), !takeOver);
    QCOMPARE(ControlOf(window, "btsave")->isEnabled(), takeOver);
    QCOMPARE(std::get<EditLock>(other).stillHeld(), !takeOver);
    if (takeOver) {
        QTest::keyClicks(window.memo(), QStringLiteral("!"));
        ControlOf(window, "btsave")->trigger();
        QVERIFY(!QFile::exists(EditLockPath(giro)));  // the taken lock goes with the save
    }
}

void SharedFolderTest::staleLockTakenWithNote()
{
    AppFixture app;
    TFmain& window = StartShowing(app);
    const QString giro = app.path(QStringLiteral("giro.vl"));
    {
        // A lock of two days ago, left behind by a process of this machine that has ended.
        auto old = AcquireEditLock(giro, false, QDateTime::currentDateTimeUtc().addDays(-2));
        QVERIFY(std::holds_alternative<EditLock>(old));
        // The copy is made while the lock is held. The lock file goes with the lock at the end of
        // this block, and the copy then stands in for one left behind.
        QFile::copy(EditLockPath(giro), app.path(QStringLiteral("lock.copy")));
    }
    // QFile::rename does not overwrite, so it succeeds only because the original lock file is
    // gone.
    QFile::rename(app.path(QStringLiteral("lock.copy")), EditLockPath(giro));
    // Forking yields the id of a process known to have ended: the child leaves by _exit, without
    // running the test's own cleanup, and waitpid reaps it.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    QByteArray left = ReadWholeFile(EditLockPath(giro), 4096);
    // The line break belongs to the pattern, so that an id such as 123 does not match the start of
    // 1234.
    left.replace("pid=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n',
                 "pid=" + QByteArray::number(ended) + '\n');
    WriteFileAtomically(EditLockPath(giro), left);
    const EditLockHolder holder = *ReadEditLock(giro);
    // Makes sure of the setup: both the age and the ended process are in place before the program
    // meets the lock.
    QVERIFY(holder.stale);

    ControlOf(window, "btedit1")->trigger();

    // Unlike a live lock, a stale one is taken without a question; only the status bar mentions
    // it.
    QVERIFY(app.dialogs.messages.isEmpty());
    QVERIFY(!window.memo()->isReadOnly());
    QCOMPARE(window.statusText(2), StaleLockTakenNote(holder));
    // The lock file is still there but is now a fresh one, written for this program.
    QVERIFY(!ReadEditLock(giro)->stale);
}

void SharedFolderTest::lockGoesWhenEditingEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QByteArray>("settings");
    // The row name doubles as the action that the test performs.
    for (const char* end : {"save", "tree click", "close", "Beenden"})
        QTest::newRow(end) << QString::fromLatin1(end) << QByteArray();
    // The only row with settings. The test reads empty settings as "locks are on".
    QTest::newRow("locks off") << QStringLiteral("save") << QByteArray("[Optionen]\r\nSperren=0\r\n");
}

void SharedFolderTest::lockGoesWhenEditingEnds()
{
    QFETCH(QString, end);
    QFETCH(QByteArray, settings);
    AppFixture app;
    TFmain& window = StartShowing(app, settings);
    const QString lock = EditLockPath(app.path(QStringLiteral("giro.vl")));
    app.startEditing(QStringLiteral("x"));
    // Checks first that editing did create the lock; otherwise its absence at the end would prove
    // nothing. With Sperren=0 no file may appear.
    QCOMPARE(QFile::exists(lock), settings.isEmpty());
    // Queued for every row, though saving with the button does not use it.
    app.dialogs.messageAnswers.push_back(1);  // "Nein" to saving
    if (end == u"save")
        ControlOf(window, "btsave")->trigger();
    else if (end == u"tree click")
        app.mouseClickNode(QStringLiteral("Mail"));
    else if (end == u"close")
        QVERIFY(window.close());
    else
        ControlOf(window, "Beenden1")->trigger();
    QVERIFY(!QFile::exists(lock));
}

void SharedFolderTest::treeFollowsCatalogueChangedElsewhere()
{
    AppFixture app;
    TFmain& window = StartShowing(app);
    // Mail is selected because the new entries are inserted before it: its position shifts, and
    // the selection has to follow the entry rather than the position.
    app.mouseClickNode(QStringLiteral("Mail"));
    auto* watch = window.findChild<DocumentWatch*>();
    QVERIFY(watch);
    // Set up before the change, as a spy records only what is emitted after its creation.
    QSignalSpy changed(watch, &DocumentWatch::catalogueChanged);

    // Another editor adds an entry before Mail's heading: the watcher tells at once.
    QVERIFY(AddEntryNow(app.path(QStringLiteral("content.txt")), 'B', "Bank online", "online.vl"));
    // wait() runs the event loop, which the file notification needs, and returns false if the
    // signal does not come in time.
    QVERIFY(changed.wait());
    QVERIFY(app.node(QStringLiteral("Bank online")));
    // The node is looked up again for the comparison, so the check holds even if the tree was
    // rebuilt with new items.
    QCOMPARE(window.tree()->selectedItems(), QList<QTreeWidgetItem*>{app.node(QStringLiteral("Mail"))});
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("mail")});

    // Again, after the watched file was replaced: it is watched anew.
    QVERIFY(AddEntryNow(app.path(QStringLiteral("content.txt")), 'B', "Forum", "forum.vl"));
    // wait() counts only a new emission, so the signal from the first change cannot satisfy it.
    QVERIFY(changed.wait());
    QVERIFY(app.node(QStringLiteral("Forum")));
    QCOMPARE(window.tree()->selectedItems(), QList<QTreeWidgetItem*>{app.node(QStringLiteral("Mail"))});
    QVERIFY(app.dialogs.messages.isEmpty());
}

void SharedFolderTest::shownDocumentShownAnew_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("live view") << QByteArray();
    QTest::newRow("live view off") << QByteArray("[Optionen]\r\nBeobachten=0\r\n");
}

void SharedFolderTest::shownDocumentShownAnew()
{
    QFETCH(QByteArray, settings);
    // Empty settings leave the live view at its default, which is on.
    const bool live = settings.isEmpty();
    AppFixture app;
    TFmain& window = StartShowing(app, settings);
    WriteElsewhere(app, QStringLiteral("giro.vl"), kOtherPlain);
    // No event loop runs between the write and this call, so the change is found by the activation
    // and not by a file notification.
    Activate(window);  // as the check when the user comes back to the window
    // With the live view the foreign "Fremd 1" replaces the old text; without it the two old lines
    // stay and the status bar stays empty.
    QCOMPARE(app.memoText(), live ? QStringLiteral("Fremd 1\n") : QStringLiteral("Konto 4711\nPIN 1234\n"));
    QCOMPARE(window.statusText(2), live ? DocumentChangedNote() : QString());
    QVERIFY(window.memo()->isReadOnly());
    QVERIFY(app.dialogs.messages.isEmpty());
}

void SharedFolderTest::changeWhileEditingReported()
{
    AppFixture app;
    TFmain& window = StartShowing(app);
    app.startEditing(QStringLiteral("mein"));
    auto* watch = window.findChild<DocumentWatch*>();
    QSignalSpy changed(watch, &DocumentWatch::documentChanged);
    WriteElsewhere(app, QStringLiteral("giro.vl"), kOtherPlain);
    // The window is not activated here: the notification from the watched file alone has to bring
    // the news.
    QVERIFY(changed.wait());
    QCOMPARE(window.statusText(2), EditedDocumentChangedNote());
    // The unsaved text wins over the foreign version on screen. The change is only noted; the
    // question about it belongs to the next save.
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\nmein"));
    QVERIFY(window.modified());
    QVERIFY(!window.memo()->isReadOnly());
    QVERIFY(app.dialogs.messages.isEmpty());
}

QTEST_MAIN(SharedFolderTest)
#include "tst_shared_folder.moc"
