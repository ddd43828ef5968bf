// "Suchen" in the main window: Ctrl+F opens the search, Enter searches off
// the window's thread, and Enter or a click on a found line shows its
// document with the match selected, asking to save unsaved changes first.

#include "app/search_panel.h"
#include "app_fixture.h"
#include "ui/tab_strip.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace zh;
using namespace zh::test;

namespace {

const QString kSaveQuestion = QStringLiteral("Sollen die Änderungen gespeichert werden?");

// The search window's controls.
struct Search {
    SearchPanel* panel;
    QLineEdit* text;
    QTreeWidget* results;
    QLabel* summary;
};

Search OpenSearch(TFmain& window)
{
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("the main window did not become active");
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    SearchPanel* panel = window.searchPanel();
    return {panel, ControlOf<QLineEdit>(*panel, "searchText"),
            ControlOf<QTreeWidget>(*panel, "searchResults"), ControlOf<QLabel>(*panel, "searchSummary")};
}

// Puts the text in the field, presses Enter and waits until the search has ended.
void RunSearch(const Search& search, const QString& text)
{
    search.text->setText(text);  // keyClicks types ASCII only
    QTest::keyClick(search.text, Qt::Key_Return);
    QTRY_VERIFY(!search.panel->running());
}

QStringList Rows(const QTreeWidget* results)
{
    QStringList rows;
    for (int i = 0; i < results->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = results->topLevelItem(i);
        rows << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join(u'|');
    }
    return rows;
}

// The process's locked memory (VmLck) in KiB.
long LockedKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("no /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmLck:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// The shown document's tab and the memo's selection.
QString Shown(TFmain& window)
{
    return window.selectedTabCaption() + u'|' + window.memo()->textCursor().selectedText() + u'|' +
        QString::number(window.memo()->textCursor().blockNumber() + 1);
}

}  // namespace

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void findsAndShowsForEveryRole_data();
    void findsAndShowsForEveryRole();
    void clickShowsAndCaptionsMatch();
    void asksToSaveFirst_data();
    void asksToSaveFirst();
    void closingAndLockingWipeTheList();
    void keySequenceStaysLocked();
    void notInSingleFileMode();
};

void SearchTest::findsAndShowsForEveryRole_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("Nur lesen") << kReadPassword;
    QTest::newRow("Autor") << kAuthorPassword;
    QTest::newRow("Administrator") << kAdminPassword;
}

void SearchTest::findsAndShowsForEveryRole()
{
    QFETCH(QByteArray, password);
    AppFixture app;
    app.writeStandardSet();
    app.writeDocument(QStringLiteral("karte2.vl"),
                      "Karte zwei\r\nGr\xfc\xdf"
                      "e an \xc4RGER\r\n");
    app.scriptLogin(password);
    TFmain& window = app.start();
    window.show();
    const Search search = OpenSearch(window);
    QVERIFY(search.panel->isVisible());
    QTRY_VERIFY(search.text->hasFocus());

    // Case-insensitive, the umlaut included; the entry Verloren lists a missing document.
    RunSearch(search, QStringLiteral("ärger"));
    QCOMPARE(Rows(search.results), QStringList({"Karten|karte2.vl|2|Grüße an ÄRGER"}));
    QCOMPARE(search.summary->text(),
             QStringLiteral(
                 "1 Treffer; 1 Dokument wurde übersprungen, da es fehlt oder nicht gelesen werden kann"));

    // Enter in the list shows the second tab's document with the match selected.
    search.results->setFocus();
    QTest::keyClick(search.results, Qt::Key_Return);
    QCOMPARE(Shown(window), QStringLiteral("karte2|ÄRGER|2"));
    QCOMPARE(window.statusText(1), QStringLiteral("Anzeige"));
    QVERIFY(app.dialogs.messages.isEmpty());

    RunSearch(search, QStringLiteral("nirgends"));
    QCOMPARE(Rows(search.results), QStringList());
    QVERIFY(search.summary->text().startsWith(QStringLiteral("Nichts gefunden")));
}

void SearchTest::clickShowsAndCaptionsMatch()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    window.show();
    const Search search = OpenSearch(window);
    RunSearch(search, QStringLiteral("MAIL"));
    // The entry's caption first, then its document.
    QCOMPARE(Rows(search.results), QStringList({"Mail|||Mail", "Mail|mail.vl|1|mail@example.org"}));

    QVERIFY(QTest::qWaitForWindowExposed(search.panel));
    const QRect row = search.results->visualItemRect(search.results->topLevelItem(1));
    QTest::mouseClick(search.results->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(Shown(window), QStringLiteral("mail|mail|1"));
    QCOMPARE(window.tree()->currentItem()->text(0), QStringLiteral("Mail"));

    // A match in a caption shows the entry.
    app.clickNode(QStringLiteral("Girokonto"));
    search.panel->showFound(0);
    QCOMPARE(window.tree()->currentItem()->text(0), QStringLiteral("Mail"));
    QCOMPARE(app.memoText(), QStringLiteral("mail@example.org\n"));
}

void SearchTest::asksToSaveFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Ja") << 0;
    QTest::newRow("Nein") << 1;
}

void SearchTest::asksToSaveFirst()
{
    QFETCH(int, answer);
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    window.show();
    // Girokonto is shown; edit it.
    ControlOf(window, "btedit1")->trigger();
    window.memo()->setFocus();
    QTest::keyClicks(window.memo(), QStringLiteral("neu "));
    QVERIFY(window.modified());

    const Search search = OpenSearch(window);
    RunSearch(search, QStringLiteral("zwei"));
    app.dialogs.messageAnswers.push_back(answer);
    search.results->setFocus();
    QTest::keyClick(search.results, Qt::Key_Return);

    QCOMPARE(MessageTexts(app.dialogs), QStringList{kSaveQuestion});
    QCOMPARE(Shown(window), QStringLiteral("karte2|zwei|1"));
    QVERIFY(!window.modified());
    const QByteArray giro = answer == 0 ? "neu Konto 4711\r\nPIN 1234\r\n" : "Konto 4711\r\nPIN 1234\r\n";
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), giro);
}

void SearchTest::closingAndLockingWipeTheList()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    window.show();
    const Search search = OpenSearch(window);
    RunSearch(search, QStringLiteral("Karte"));
    QCOMPARE(search.results->topLevelItemCount(), 3);  // the caption Karten and both documents
    QTest::keyClick(search.panel, Qt::Key_Escape);
    QVERIFY(!search.panel->isVisible());
    QCOMPARE(search.results->topLevelItemCount(), 0);
    QVERIFY(search.summary->text().isEmpty());

    // Found lines are document text: locking the window takes them away too.
    window.btsuchenClick();
    RunSearch(search, QStringLiteral("Karte"));
    QCOMPARE(search.results->topLevelItemCount(), 3);
    ControlOf(window, "btsperren")->trigger();  // no password is scripted: the window stays locked
    QVERIFY(window.locked());
    QVERIFY(search.panel->isVisible());  // covered where it stands, not closed
    QVERIFY(ControlOf<QWidget>(*search.panel, "LockCover")->isVisible());
    QCOMPARE(search.results->topLevelItemCount(), 0);
    QVERIFY(search.summary->text().isEmpty());

    app.scriptLogin(kReadPassword);
    ControlOf<QPushButton>(*ControlOf<QWidget>(*search.panel, "LockCover"), "btentsperren")->click();
    QVERIFY(!window.locked());
    QVERIFY(search.panel->isVisible());
    QCOMPARE(search.results->topLevelItemCount(), 0);
}

// The key sequence stays in locked memory however often a copy of it comes and goes.
void SearchTest::keySequenceStaysLocked()
{
#if defined(ZH_SANITIZE)
    QSKIP("AddressSanitizer turns mlock into a no-op; the Release build checks VmLck");
#endif
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    window.show();
    QVERIFY(LockedKiB() > 0);
    const Search search = OpenSearch(window);
    for (int i = 0; i < 2; ++i) {
        RunSearch(search, QStringLiteral("Karte"));
        QCOMPARE(search.results->topLevelItemCount(), 3);
        QVERIFY(LockedKiB() > 0);
    }
    search.panel->close();
    QVERIFY(LockedKiB() > 0);
}

void SearchTest::notInSingleFileMode()
{
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kReadPassword);
    TFmain& window = app.start({app.path(QStringLiteral("giro.vl"))});
    QVERIFY(window.singleFileMode());
    QVERIFY(!ControlOf(window, "btsuchen")->isVisible());
    window.btsuchenClick();
    QVERIFY(!window.searchPanel()->isVisible());
}

QTEST_MAIN(SearchTest)
#include "tst_search.moc"
