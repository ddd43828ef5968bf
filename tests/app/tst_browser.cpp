// Start-up, browsing the catalogue, the single-file mode, the shortcuts, the
// about box and closing.

#include "app_fixture.h"

#include "../platform/test_files.h"
#include "documents/memo_text.h"
#include "ui/tab_strip.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace zh;
using namespace zh::test;

namespace {

// Builds a catalogue with one heading and one entry, and puts `file` into it unchanged, so that
// the tabs, memo and status line after the start depend on that value alone. With "giro.vl" the
// last line reads "0d=giro.vl"; an empty value leaves "0d=" with nothing behind it.
QByteArray OneEntryCatalogue(const QByteArray& file)
{
    return "[A]\r\nRoot=Kopf\r\n0b=Eintrag\r\n0d=" + file + "\r\n";
}

// True only if both edit commands are enabled. A negated check therefore already holds when one of
// the two is disabled.
bool EditCommandsEnabled(const TFmain& window)
{
    return ControlOf(window, "btedit")->isEnabled() && ControlOf(window, "btedit1")->isEnabled();
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot with a "_data" partner once for
// each row of that partner. The tests build their own AppFixture, so none depends on what another
// has written and their order does not matter.
class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void startShowsPositionOne();
    void startWithEmptyFirstHeading();
    void catalogueNotCreatableEndsTheProgram();
    void entryTabs_data();
    void entryTabs();
    void specialFileIsNamedAsSuch_data();
    void specialFileIsNamedAsSuch();
    void headingClickKeepsTabs();
    void conflictCopiesMarkedAndReadOnly();
    void onlyLeftClickShowsEntry_data();
    void onlyLeftClickShowsEntry();
    void tabMenuReachableWithoutTabs_data();
    void tabMenuReachableWithoutTabs();
    void documentTooLargeForMemo_data();
    void documentTooLargeForMemo();
    void storedFileTooLargeIsRefusedUnread_data();
    void storedFileTooLargeIsRefusedUnread();
    void singleFileMode_data();
    void singleFileMode();
    void noSingleFileMode_data();
    void noSingleFileMode();
    void shortcutsFollowVisibility_data();
    void shortcutsFollowVisibility();
    void aboutBox();
    void closeWritesTabOption();
    void quitWritesNothing();
    void closeWithUnwritableSettingsStaysOpen();
    void unreadableCatalogueIsNamedAndReadsEmpty();
    void colourDepth_data();
    void colourDepth();
};

void BrowserTest::startShowsPositionOne()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    QVERIFY(app.started);
    QCOMPARE(window.session().DataDir, app.folder());
    QCOMPARE(window.session().CatalogueFile, app.path(QStringLiteral("content.txt")));
    QCOMPARE(window.tree()->currentItem()->text(0), QStringLiteral("Girokonto"));
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("giro")});
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\n"));
    QCOMPARE(window.session().CurrentFile, app.path(QStringLiteral("giro.vl")));
    QCOMPARE(window.statusText(1), QStringLiteral("Anzeige"));
    // Three states that belong together after a start: the memo is read-only, the edit commands
    // are offered, and saving is off because no editing has begun.
    QVERIFY(window.memo()->isReadOnly());
    QVERIFY(EditCommandsEnabled(window));
    QVERIFY(!ControlOf(window, "btsave")->isEnabled());
    QCOMPARE(ControlOf<QGroupBox>(window, "treebox")->width(), 220);  // Width + 20
    QCOMPARE(ControlOf(window, "btdir")->toolTip(), QDir::toNativeSeparators(app.folder()));
}

// The tree reads Aaa, Bbb, Giro. Counted from 0, position 1 is the heading Bbb here and not an
// entry, so the start selects it without showing a document. The file giro.vl exists in the
// standard set, so the empty memo cannot come from a missing file.
void BrowserTest::startWithEmptyFirstHeading()
{
    AppFixture app;
    app.writeStandardSet();
    app.writeCatalogue("[A]\r\nRoot=Aaa\r\n[B]\r\nRoot=Bbb\r\n0b=Giro\r\n0d=giro.vl\r\n");
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    QCOMPARE(window.tree()->currentItem()->text(0), QStringLiteral("Bbb"));
    QVERIFY(window.memo()->toPlainText().isEmpty());
    QVERIFY(!EditCommandsEnabled(window));
    QVERIFY(app.dialogs.messages.isEmpty());
}

void BrowserTest::catalogueNotCreatableEndsTheProgram()
{
    AppFixture app;
    app.writeStandardSet();
    // The settings must be in place before start(), as they decide where the catalogue is looked
    // for. The standard set written above has a good catalogue, which this line makes the start
    // pass by.
    app.writeFile(QStringLiteral("zettelhort.ini"), "[System]\r\nData=*fehlt\r\n");
    app.scriptLogin(kAuthorPassword);
    app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.endCount, 1);
    // The scripted login stays unused: the program gives up on the catalogue before it asks for a
    // password. A start that asked first would raise this count.
    QCOMPARE(app.dialogs.modalCount, 0);  // no login
    QCOMPARE(app.dialogs.messages.size(), 1);
    QCOMPARE(app.dialogs.messages.front().caption, QStringLiteral("Zettelhort"));
    QCOMPARE(app.dialogs.messages.front().icon, MessageIcon::Error);
    // Only the file name is compared, not the whole wording. If it is absent, the failure output
    // prints the text that was shown instead.
    QVERIFY2(app.dialogs.messages.front().text.contains(QStringLiteral("content.txt")),
             qPrintable(app.dialogs.messages.front().text));
}

// Each row gives the entry's file value and what the window must show for it. A value with an
// asterisk is a pattern: it yields one tab for each match, and it alone enables the command for a
// new document. A plain name yields exactly one tab, whether or not the file exists.
void BrowserTest::entryTabs_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("newDocumentEnabled");
    QTest::newRow("single") << QByteArray("giro.vl") << QStringList{"giro"} << "Konto 4711\nPIN 1234\n"
                            << QString() << false;
    QTest::newRow("pattern") << QByteArray("karte*") << QStringList{"karte1", "karte2"} << "Karte eins\n"
                             << QString() << true;
    QTest::newRow("pattern with .vl")
        << QByteArray("karte*.vl") << QStringList{"karte1", "karte2"} << "Karte eins\n"
        << QString() << true;
    // Patterns are matched with regard to case, so this one finds neither karte1 nor karte2. No
    // match is not an error: there are no tabs and no message, and a new document can still be
    // created because the entry is a pattern.
    QTest::newRow("pattern in other case")
        << QByteArray("KARTE*.VL") << QStringList() << QString() << QString() << true;
    QTest::newRow("missing") << QByteArray("fehlt.vl") << QStringList{"fehlt"} << QString()
                             << "Datei \"fehlt.vl\" existiert nicht" << false;
    // Without an extension nothing of the name is left: the tab has an empty caption and the
    // message names only ".vl", just as for the entry with no file at all in the next row.
    QTest::newRow("no extension") << QByteArray("geheim") << QStringList{""} << QString()
                                  << "Datei \".vl\" existiert nicht" << false;
    QTest::newRow("empty") << QByteArray() << QStringList{""} << QString() << "Datei \".vl\" existiert nicht"
                           << false;
}

void BrowserTest::entryTabs()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, tabs);
    QFETCH(QString, memo);
    QFETCH(QString, message);
    QFETCH(bool, newDocumentEnabled);
    AppFixture app;
    app.writeStandardSet();
    app.writeCatalogue(OneEntryCatalogue(file));
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    QCOMPARE(window.tabCaptions(), tabs);
    QCOMPARE(app.memoText(), memo);
    QCOMPARE(window.statusText(2), message);
    // The expected text doubles as the sign that a document is open. This works because no row has
    // an existing but empty document; such a row would need a column of its own for this check.
    QCOMPARE(EditCommandsEnabled(window), !memo.isEmpty());
    QCOMPARE(ControlOf(window, "btDateineu")->isEnabled(), newDocumentEnabled);
    // A missing file is reported in the status line only and never interrupts the start with a
    // message box.
    QVERIFY(app.dialogs.messages.isEmpty());
}

// A copy beside its original, captioned with it and the mark, shown but never
// edited; a copy that no entry lists is named in the status line.
void BrowserTest::conflictCopiesMarkedAndReadOnly()
{
    AppFixture app;
    app.writeStandardSet();
    app.writeCatalogue(OneEntryCatalogue("karte*"));
    // The name begins with "karte1", so the pattern "karte*" finds the copy along with its
    // original. The digits behind "sync-conflict-" supply the day that the tab text shows.
    const QString copy = QStringLiteral("karte1.sync-conflict-20261216-101500-FVSIXC3");
    app.writeDocument(copy + QStringLiteral(".vl"), "Karte anders\r\n");
    // The only entry lists "karte*", so this copy gets no tab and can turn up in the status line
    // alone. Its name follows the second form of conflict names, with words and a date in
    // brackets.
    app.writeDocument(QStringLiteral("giro (conflicted copy 2026-12-15 091500).vl"), "x");
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();

    // tabCaptions() gives the bare document names, while tabText() below gives what the user
    // reads. The two differ for a copy, so both are checked. The copy must stand directly behind
    // its original, between karte1 and karte2.
    QCOMPARE(window.tabCaptions(), (QStringList{"karte1", copy, "karte2"}));
    QCOMPARE(window.tabs()->tabText(1), QStringLiteral("karte1 – Konfliktkopie vom 16.12.2026"));
    const QString note = QStringLiteral("Konfliktkopien: giro (conflicted copy 2026-12-15 091500).vl "
                                        "(Konfliktkopie vom 15.12.2026)");
    QCOMPARE(window.statusText(2), note);
    QVERIFY(EditCommandsEnabled(window));

    // The click goes to the middle of the tab's own rectangle, so it takes the same path as a
    // user's click. While the copy is shown, the reason for its being read-only takes the place of
    // the note in the status line.
    QTest::mouseClick(window.tabs(), Qt::LeftButton, {}, window.tabs()->tabRect(1).center());
    QCOMPARE(app.memoText(), QStringLiteral("Karte anders\n"));
    QVERIFY(!EditCommandsEnabled(window));
    QCOMPARE(window.statusText(2),
             copy +
                 QStringLiteral(".vl ist eine Konfliktkopie: sie wird nur gezeigt, nicht "
                                "geändert, bis sie aufgelöst ist"));
    // Going back to an ordinary document must undo both effects of the copy: editing is offered
    // again and the note about the unlisted copy returns.
    QTest::mouseClick(window.tabs(), Qt::LeftButton, {}, window.tabs()->tabRect(2).center());
    QVERIFY(EditCommandsEnabled(window));
    QCOMPARE(window.statusText(2), note);
}

void BrowserTest::specialFileIsNamedAsSuch_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("folder") << false;
    QTest::newRow("FIFO") << true;
}

// It exists, so it is not called missing: the read names what lies there.
void BrowserTest::specialFileIsNamedAsSuch()
{
    QFETCH(bool, fifo);
    AppFixture app;
    app.writeStandardSet();
    const QString special = app.path(QStringLiteral("spezial.vl"));
    // Creating the special file is itself checked, as a failure here would leave a missing file
    // and test the wrong message. Only the chosen branch runs, so each row makes either the FIFO
    // or the folder.
    QVERIFY(fifo ? ::mkfifo(QFile::encodeName(special).constData(), 0600) == 0 : QDir().mkdir(special));
    app.writeCatalogue(OneEntryCatalogue("spezial.vl"));
    app.scriptLogin(kAuthorPassword);
    // Nobody writes to the FIFO, and an ordinary blocking open for reading would wait for a writer
    // without end. That start() returns at all is therefore part of what this test shows.
    app.start();
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList{QStringLiteral("Datei %1 kann nicht geöffnet werden: keine gewöhnliche Datei.")
                             .arg(QDir::toNativeSeparators(special))});
    QCOMPARE(app.memoText(), QString());
}

void BrowserTest::headingClickKeepsTabs()
{
    AppFixture app;
    app.writeStandardSet();
    // The document is first written beside the others and then moved into "sub", so that the entry
    // can point to it by its full path, outside the folder where the other documents lie.
    app.writeDocument(QStringLiteral("abs.vl"), "anderswo\r\n");
    QDir(app.folder()).mkdir(QStringLiteral("sub"));
    QVERIFY(QFile::rename(app.path(QStringLiteral("abs.vl")), app.path(QStringLiteral("sub/abs.vl"))));
    // The added lines continue the last section of the standard catalogue and use index 1 there.
    // If that section gets an entry with the same index, the two will collide.
    app.writeCatalogue(kStandardCatalogue +
                       "1b=Absolut\r\n1d=" + app.path(QStringLiteral("sub/abs.vl")).toUtf8() + "\r\n");
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();

    app.clickNode(QStringLiteral("Absolut"));
    QCOMPARE(app.memoText(), QStringLiteral("anderswo\n"));
    QCOMPARE(window.session().CurrentFile, app.path(QStringLiteral("sub/abs.vl")));
    QCOMPARE(window.statusText(2), QString());

    app.clickNode(QStringLiteral("Karten"));
    window.tabs()->setCurrentIndex(1);
    QCOMPARE(app.memoText(), QStringLiteral("Karte zwei\n"));
    // A heading has no document, so the memo is emptied and editing disabled. The tabs of the
    // entry shown before stay, and so does their link to its files.
    app.clickNode(QStringLiteral("Banken"));
    QVERIFY(window.memo()->toPlainText().isEmpty());
    QVERIFY(!EditCommandsEnabled(window));
    QCOMPARE(window.tabCaptions(), (QStringList{"karte1", "karte2"}));
    // The tabs still belong to "Karten", so choosing one brings its document back without another
    // click in the tree.
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(app.memoText(), QStringLiteral("Karte eins\n"));
    // A click on the selected entry shows its first tab again.
    window.tabs()->setCurrentIndex(1);
    app.clickNode(QStringLiteral("Karten"));
    QCOMPARE(window.tabs()->currentIndex(), 0);
    QCOMPARE(app.memoText(), QStringLiteral("Karte eins\n"));
}

void BrowserTest::onlyLeftClickShowsEntry_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void BrowserTest::onlyLeftClickShowsEntry()
{
    QFETCH(Qt::MouseButton, button);
    const bool shows = button == Qt::LeftButton;
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ControlOf(window, "btedit1")->trigger();
    QTest::keyClick(window.memo(), Qt::Key_End);  // a change to offer for saving
    // The answer is queued for all three buttons but used only by the left one. The other buttons
    // must not leave the entry, so no question about saving may appear for them.
    app.dialogs.messageAnswers.push_back(1);

    app.mouseClickNode(QStringLiteral("Mail"), button);
    QCOMPARE(app.dialogs.messages.size(), shows ? 1 : 0);
    QCOMPARE(window.tree()->currentItem()->text(0),
             shows ? QStringLiteral("Mail") : QStringLiteral("Girokonto"));
    QCOMPARE(app.memoText(),
             shows ? QStringLiteral("mail@example.org\n") : QStringLiteral("Konto 4711\nPIN 1234\n"));
    // The left click ends editing, so the memo is read-only again. After the other buttons it must
    // still be writable, which shows that the editing in progress was not disturbed.
    QCOMPARE(window.memo()->isReadOnly(), shows);
    // Moving the selection by keyboard shows nothing new.
    const QString shown = app.memoText();
    window.tree()->setFocus();
    QTest::keyClick(window.tree(), Qt::Key_Up);
    // Lets whatever the key press may have queued run before the comparison. Without this, a
    // delayed change of the document would go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(app.memoText(), shown);
}

void BrowserTest::tabMenuReachableWithoutTabs_data()
{
    QTest::addColumn<bool>("atBottom");
    QTest::newRow("tabs at the top") << false;
    QTest::newRow("tabs at the bottom") << true;
}

void BrowserTest::tabMenuReachableWithoutTabs()
{
    QFETCH(bool, atBottom);
    AppFixture app;
    app.writeStandardSet();
    // No file matches this pattern, so the strip has no tab. It must still take up room in the
    // window, or there would be no place to click for its menu.
    app.writeCatalogue(OneEntryCatalogue("nichts*"));
    app.writeFile(QStringLiteral("zettelhort.ini"), atBottom ? "[Optionen]\r\nDateiAnzeige=1\r\n" : "");
    app.scriptLogin(kReadPassword);
    TFmain& window = app.start();
    QVERIFY(window.tabCaptions().isEmpty());
    // The window has to be shown before the clicks, because the layout gives the strip its place
    // and size only then.
    window.show();

    // A right click where the strip is opens its menu; the option turns the tabs over.
    RightClick(window.tabs(), window.tabs()->rect().center());
    ChooseFromMenu(ControlOf<QMenu>(window, "MenuControl"), ControlOf(window, "filenamebottom"));
    // Choosing the option reverses it. In the first row it starts unchecked with the tabs at the
    // top, is checked after this choice with the tabs at the bottom, and the second choice below
    // brings it back.
    QCOMPARE(ControlOf(window, "filenamebottom")->isChecked(), !atBottom);
    QCOMPARE(window.tabs()->shape(), atBottom ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    QCoreApplication::processEvents();  // the layout moves the strip
    RightClick(window.tabs(), window.tabs()->rect().center());
    ChooseFromMenu(ControlOf<QMenu>(window, "MenuControl"), ControlOf(window, "filenamebottom"));
    QCOMPARE(ControlOf(window, "filenamebottom")->isChecked(), atBottom);
}

void BrowserTest::documentTooLargeForMemo_data()
{
    QTest::addColumn<QByteArray>("plainText");
    QTest::addColumn<QString>("refusal");  // empty: the memo shows the document
    const QByteArray emptyLines = QByteArray("\r\n").repeated(qsizetype(kMaxMemoLines));
    QTest::newRow("lines at the limit") << emptyLines << QString();
    QTest::newRow("one line more") << emptyLines + "x" << QStringLiteral("(100001 Zeilen, höchstens 100000)");
    // Line ends do not count towards the bytes. 8388608 / 128 gives 65536 lines of 128 bytes each,
    // which reach the limit exactly although the data also holds 131072 bytes of line ends. The
    // number of lines and their length stay below the other two limits, so only the bytes can
    // cause the refusal.
    const QByteArray fullLines = (QByteArray(128, 'x') + "\r\n").repeated(qsizetype(kMaxMemoBytes) / 128);
    QTest::newRow("bytes at the limit") << fullLines << QString();
    QTest::newRow("one byte more") << fullLines + "x" << QStringLiteral("(8388609 Bytes, höchstens 8388608)");
    // The short first line shows that the limit applies to each line and not to the text as a
    // whole. The second line has exactly 8192 bytes, and one "x" more makes the 8193 of the
    // message.
    const QByteArray longLine = "kurz\r\n" + QByteArray(qsizetype(kMaxMemoLineBytes), 'x');
    QTest::newRow("line at the limit") << longLine << QString();
    QTest::newRow("line one byte longer")
        << longLine + "x" << QStringLiteral("(8193 Bytes in einer Zeile, höchstens 8192)");
}

// A document beyond the memo's limits is refused with a message naming it,
// and the window stays without a document, so nothing can be saved over it.
void BrowserTest::documentTooLargeForMemo()
{
    QFETCH(QByteArray, plainText);
    QFETCH(QString, refusal);
    AppFixture app;
    app.writeStandardSet();
    app.writeCatalogue(OneEntryCatalogue("gross.vl"));
    app.writeDocument(QStringLiteral("gross.vl"), plainText);
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    QVERIFY(app.started);
    if (refusal.isEmpty()) {
        QVERIFY(app.dialogs.messages.isEmpty());
        // The memo holds one block more than there are line ends, even if the last one is empty.
        // The row with 100000 line ends therefore gives 100001 blocks and is still accepted.
        QCOMPARE(window.memo()->blockCount(), plainText.count('\n') + 1);
        QVERIFY(EditCommandsEnabled(window));
        return;
    }
    QCOMPARE(app.dialogs.messages.size(), 1);
    const MessageRequest& box = app.dialogs.messages.front();
    QCOMPARE(box.icon, MessageIcon::Error);
    QCOMPARE(box.text,
             QStringLiteral("Datei %1 ist zu groß für die Anzeige %2")
                 .arg(QDir::toNativeSeparators(app.path(QStringLiteral("gross.vl"))), refusal));
    QVERIFY(app.memoText().isEmpty());
    QVERIFY(!EditCommandsEnabled(window));
    QVERIFY(!ControlOf(window, "btsave")->isEnabled());
}

void BrowserTest::storedFileTooLargeIsRefusedUnread_data()
{
    QTest::addColumn<qint64>("storedBytes");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at the bound") << qint64(kMaxMemoStoredBytes) << false;
    QTest::newRow("one byte more") << qint64(kMaxMemoStoredBytes) + 1 << true;
}

// A stored file larger than any within the memo's limits is refused from its
// size: here its text ends at a zero byte after one short line, so only the
// size can have refused it.
void BrowserTest::storedFileTooLargeIsRefusedUnread()
{
    QFETCH(qint64, storedBytes);
    QFETCH(bool, refused);
    AppFixture app;
    app.writeStandardSet();
    app.writeCatalogue(OneEntryCatalogue("gross.vl"));
    const QString path = app.path(QStringLiteral("gross.vl"));
    app.writeDocument(QStringLiteral("gross.vl"), "kurz\r\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // Fills the file with zero bytes up to exactly `storedBytes`, whatever length the short
    // document has on disk. The check also fails if nothing was left to add, which would mean that
    // the bound no longer lies above the document's own size.
    QVERIFY(file.write(QByteArray(storedBytes - file.size(), '\0')) > 0);
    // Closing writes out what QFile still buffers. The start below must find the file at its full
    // length, or the size check would see a smaller one.
    file.close();
    app.scriptLogin(kAuthorPassword);
    app.start();
    if (!refused) {
        QVERIFY(app.dialogs.messages.isEmpty());
        // Exactly at the bound the file is read as usual, and the zero bytes behind the text do
        // not appear in the memo.
        QCOMPARE(app.memoText(), QStringLiteral("kurz\n"));
        return;
    }
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList{QStringLiteral("Datei %1 ist zu groß für die Anzeige (%2 Bytes gespeichert, höchstens %3)")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(storedBytes)
                             .arg(kMaxMemoStoredBytes)});
    QVERIFY(app.memoText().isEmpty());
}

void BrowserTest::singleFileMode_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("read") << kReadPassword;
    QTest::newRow("author") << kAuthorPassword;
    QTest::newRow("admin") << kAdminPassword;
}

void BrowserTest::singleFileMode()
{
    QFETCH(QByteArray, password);
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(password);
    // A single argument that names an existing file chooses this mode. The catalogue of the
    // standard set is there too but must have no effect: there are no tabs, and mail is shown
    // instead of giro.
    TFmain& window = app.start({app.path(QStringLiteral("mail.vl"))});
    QVERIFY(window.singleFileMode());
    // isHidden() tells whether the box itself was hidden. isVisible() would also depend on whether
    // the window is on the screen.
    QVERIFY(ControlOf<QGroupBox>(window, "treebox")->isHidden());
    QVERIFY(window.tabCaptions().isEmpty());
    // These commands work on the catalogue or its folder, so they disappear for every password,
    // the admin's included.
    for (QAction* hidden : {ControlOf(window, "btDateineu"), ControlOf(window, "btdir"),
                            ControlOf(window, "bteditbaum"), ControlOf(window, "btverzneu")})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    QCOMPARE(app.memoText(), QStringLiteral("mail@example.org\n"));
    QCOMPARE(window.session().CurrentFile, app.path(QStringLiteral("mail.vl")));
    QVERIFY(ControlOf(window, "ber1")->isVisible());
}

void BrowserTest::noSingleFileMode_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("two arguments") << 0;
    QTest::newRow("a folder") << 1;
    QTest::newRow("missing file") << 2;
}

void BrowserTest::noSingleFileMode()
{
    QFETCH(int, kind);
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kAdminPassword);
    const QString mail = app.path(QStringLiteral("mail.vl"));
    // Each kind breaks one condition of the single-file mode. The first passes the same valid file
    // twice, so only the number of arguments can be the reason; the other two pass one argument
    // that is a folder or does not exist. All fall back to the ordinary start with giro.
    const QStringList arguments = kind == 0 ? QStringList{mail, mail}
        : kind == 1                         ? QStringList{app.folder()}
                                            : QStringList{app.path(QStringLiteral("nix.vl"))};
    TFmain& window = app.start(arguments);
    QVERIFY(!window.singleFileMode());
    QVERIFY(!ControlOf<QGroupBox>(window, "treebox")->isHidden());
    QVERIFY(ControlOf(window, "btdir")->isVisible());
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("giro")});
}

void BrowserTest::shortcutsFollowVisibility_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("singleFile");
    QTest::addColumn<bool>("catalogueEditor");
    QTest::addColumn<bool>("createFolder");
    QTest::newRow("read") << kReadPassword << false << false << false;
    QTest::newRow("author") << kAuthorPassword << false << true << false;
    QTest::newRow("admin") << kAdminPassword << false << true << true;
    // The admin password grants both commands in the row above. Here the single-file mode takes
    // both away again, so it outranks the password.
    QTest::newRow("admin, single file") << kAdminPassword << true << false << false;
}

void BrowserTest::shortcutsFollowVisibility()
{
    QFETCH(QByteArray, password);
    QFETCH(bool, singleFile);
    QFETCH(bool, catalogueEditor);
    QFETCH(bool, createFolder);
    AppFixture app;
    app.writeStandardSet();
    int editorOpened = 0, folderCreated = 0, editStarted = 0;
    // Counters stand in for the real commands, so a key press can be counted without opening an
    // editor or creating a folder.
    app.commands.editCatalogue = [&](CommandView&) { ++editorOpened; };
    app.commands.createFolder = [&](CommandView&) { ++folderCreated; };
    app.scriptLogin(password);
    TFmain& window = app.start(singleFile ? QStringList{app.path(QStringLiteral("mail.vl"))} : QStringList{});
    QObject::connect(ControlOf(window, "btedit"), &QAction::triggered, [&] { ++editStarted; });
    window.show();
    QApplication::setActiveWindow(&window);
    // Qt delivers shortcuts only in the active window. Without this wait the counts could stay at
    // 0 for a reason that has nothing to do with visibility.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(editorOpened, catalogueEditor ? 1 : 0);
    QCOMPARE(folderCreated, createFolder ? 1 : 0);
    // Ctrl+E never reaches "&Bearbeiten", even while it is enabled.
    QCOMPARE(editStarted, 0);
    QVERIFY(window.memo()->isReadOnly());
    // The handlers refuse a hidden command when called by another route too.
    if (!catalogueEditor) {
        // Calling the handler directly passes by the action, whose hidden state blocks the
        // shortcut. The handler has to make its own check, and the count must stay at 0.
        window.bteditbaumClick();
        QCOMPARE(editorOpened, 0);
    }
    // Of the three passwords only this one forbids editing, so only here must the handler leave
    // the memo read-only.
    if (password == kReadPassword) {
        window.bteditClick();
        QVERIFY(window.memo()->isReadOnly());
    }
}

void BrowserTest::aboutBox()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    ControlOf(window, "ber1")->trigger();
    QCOMPARE(app.dialogs.messages.size(), 1);
    const MessageRequest& box = app.dialogs.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Information"));
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    const QStringList lines = box.text.split(QStringLiteral("\r\n"));
    // The box has a fixed number of lines, and the checks below rely on their positions. The third
    // only has to be non-empty, and the fourth is not compared.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("Version: 1.1.0.1 "));
    QCOMPARE(lines[1], QStringLiteral("(Zettelhort)"));
    QVERIFY(!lines[2].isEmpty());
    // The credit the word list's licence asks for.
    QVERIFY(lines[4].startsWith(QStringLiteral("Lizenzhinweise:")) &&
            lines[4].contains(QStringLiteral("CC BY 3.0")));
}

void BrowserTest::closeWritesTabOption()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    QCOMPARE(window.tabs()->shape(), QTabBar::RoundedNorth);
    ControlOf(window, "filenamebottom")->trigger();
    QVERIFY(ControlOf(window, "filenamebottom")->isChecked());
    QCOMPARE(window.tabs()->shape(), QTabBar::RoundedSouth);
    window.show();
    // close() returns true only if the window accepts the event, that is, once the settings have
    // been written. The file is therefore read after this line.
    QVERIFY(window.close());
    QVERIFY(app.readFile(QStringLiteral("zettelhort.ini")).contains("DateiAnzeige=1"));
    QVERIFY(app.dialogs.messages.isEmpty());

    // The next start puts the tabs at the bottom.
    app.scriptLogin(kReadPassword);
    QCOMPARE(app.start().tabs()->shape(), QTabBar::RoundedSouth);
}

// Counterpart to closing the window: the quit command ends the program without saving the changed
// option. The standard set has no settings file, so its absence at the end shows that neither the
// start nor the quit wrote one.
void BrowserTest::quitWritesNothing()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    ControlOf(window, "filenamebottom")->trigger();
    ControlOf(window, "Beenden1")->trigger();
    QCOMPARE(app.dialogs.endCount, 1);
    QVERIFY(window.ended());
    QVERIFY(!QFile::exists(app.path(QStringLiteral("zettelhort.ini"))));
}

// A catalogue that is a FIFO is neither waited on nor replaced by a new one:
// the start names it and shows an empty tree.
void BrowserTest::unreadableCatalogueIsNamedAndReadsEmpty()
{
    AppFixture app;
    app.writeStandardSet();
    const QString catalogue = app.path(QStringLiteral("content.txt"));
    // The ordinary catalogue has to go first, since a FIFO cannot be created under a name that is
    // already taken.
    QVERIFY(QFile::remove(catalogue));
    QVERIFY(zh::test::MakeSpecialFile(zh::test::SpecialFile::Fifo, catalogue));
    app.scriptLogin(kReadPassword);
    TFmain& window = app.start();
    QVERIFY(app.started);
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList{QStringLiteral("Datei %1 kann nicht geöffnet werden: keine gewöhnliche Datei.")
                             .arg(QDir::toNativeSeparators(catalogue))});
    QCOMPARE(window.tree()->topLevelItemCount(), 0);
    // The path must still not be an ordinary file. A start that had put a fresh catalogue in its
    // place would fail here.
    QVERIFY(!QFileInfo(catalogue).isFile());
}

void BrowserTest::closeWithUnwritableSettingsStaysOpen()
{
    AppFixture app;
    app.writeStandardSet();
    // One obstacle serves both halves of the test: a folder under this name can neither be read as
    // settings at the start nor written to on closing.
    QVERIFY(QDir(app.folder()).mkdir(QStringLiteral("zettelhort.ini")));  // a folder: cannot be written
    app.scriptLogin(kReadPassword);
    TFmain& window = app.start();
    // The settings that cannot be read are named at the start, and their defaults hold.
    QCOMPARE(app.dialogs.messages.size(), 1);
    QCOMPARE(app.dialogs.messages.front().text,
             QStringLiteral("Datei %1 kann nicht geöffnet werden: keine gewöhnliche Datei.")
                 .arg(QDir::toNativeSeparators(app.path(QStringLiteral("zettelhort.ini")))));
    // Removes the message from the start, so that the count and front() below refer to the one
    // from closing.
    app.dialogs.messages.clear();
    window.show();
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(app.dialogs.messages.size(), 1);
    const MessageRequest& box = app.dialogs.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Zettelhort"));
    QCOMPARE(box.text,
             QStringLiteral("In %1 kann nicht geschrieben werden.")
                 .arg(QDir::toNativeSeparators(app.path(QStringLiteral("zettelhort.ini")))));
    // The quit command does not write the settings, so it remains a way out when closing the
    // window is refused.
    ControlOf(window, "Beenden1")->trigger();
    QCOMPARE(app.dialogs.endCount, 1);
}

void BrowserTest::colourDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("buttonFace");
    QTest::newRow("8") << 8 << true;
    QTest::newRow("16") << 16 << false;
    QTest::newRow("24") << 24 << false;
}

void BrowserTest::colourDepth()
{
    QFETCH(int, depth);
    QFETCH(bool, buttonFace);
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kReadPassword);
    // Set before the start and captured by value, so the window sees this depth instead of that of
    // the machine running the test.
    app.options.colorDepth = [depth] { return depth; };
    TFmain& window = app.start();
    const QColor base = window.tree()->palette().color(QPalette::Base);
    // The two comparisons exclude each other: at depth 8 the tree takes the button colour of its
    // palette, and at 16 and 24 it takes the fixed colour, which must also differ from the button
    // colour.
    QCOMPARE(base == window.tree()->palette().color(QPalette::Button), buttonFace);
    QCOMPARE(base == QColor(212, 208, 187), !buttonFace);
}

QTEST_MAIN(BrowserTest)
#include "tst_browser.moc"
