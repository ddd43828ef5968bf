// The tab strip wraps its tabs into rows when they do not fit: every tab stays
// in sight and is chosen by the mouse, by the keys and by assistive tools, the
// strip grows by its rows and keeps its place above or below the text.

#include "app_fixture.h"

#include "ui/tab_strip.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTest>

using namespace zh;
using namespace zh::test;

namespace {

constexpr int kDocuments = 24;

QString Caption(int number)
{
    return QStringLiteral("karte%1").arg(number, 2, 10, QLatin1Char('0'));
}

// An entry of many documents, chosen in the window.
TFmain& StartWithManyTabs(AppFixture& app)
{
    app.writeKeyFile();
    app.writeCatalogue("[A]\r\nRoot=Banken\r\n0b=Karten\r\n0d=karte*\r\n");
    for (int number = 1; number <= kDocuments; ++number)
        app.writeDocument(Caption(number) + QStringLiteral(".vl"), Caption(number).toLatin1() + "\r\n");
    app.scriptLogin(kReadPassword);
    TFmain& window = app.start();
    window.resize(640, 480);
    [&] { QVERIFY(app.showActive()); }();
    app.clickNode(QStringLiteral("Karten"));
    return window;
}

}  // namespace

class TabStripTest : public QObject {
    Q_OBJECT

private slots:
    void tabsWrapIntoRowsAndStayChosenByMouse();
    void keysChooseTheNeighbour();
    void assistiveToolsSeeEveryTab();
};

void TabStripTest::tabsWrapIntoRowsAndStayChosenByMouse()
{
    AppFixture app;
    TFmain& window = StartWithManyTabs(app);
    TabStrip* tabs = window.tabs();
    QCOMPARE(tabs->count(), kDocuments);
    QVERIFY2(tabs->rowCount() > 1, qPrintable(QString::number(tabs->rowCount())));
    for (int index = 0; index < tabs->count(); ++index)
        QVERIFY2(tabs->rect().contains(tabs->tabRect(index)), qPrintable(tabs->tabText(index)));
    auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
    QVERIFY(memo->geometry().top() >= tabs->geometry().bottom());

    // The last tab, in the last row, by the mouse; hovering another tints it.
    const int last = tabs->count() - 1;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(last).center());
    QCOMPARE(tabs->currentIndex(), last);
    QCOMPARE(app.memoText(), Caption(kDocuments) + QStringLiteral("\n"));
    const QRect first = tabs->tabRect(0);
    const QImage plain = tabs->grab(first).toImage();
    QTest::mouseMove(tabs, first.center());
    QTRY_COMPARE(tabs->hoveredTab(), 0);
    QVERIFY(tabs->grab(first).toImage() != plain);

    // Narrower: more rows, and the strip grows with them.
    const int rows = tabs->rowCount(), height = tabs->height();
    window.resize(400, 480);
    QTRY_VERIFY(tabs->rowCount() > rows);
    QTRY_VERIFY(tabs->height() > height);

    // Below the text, the rows go with the strip.
    window.filenamebottomClick();  // "Dateinamen unten anzeigen"
    QTRY_VERIFY(tabs->geometry().top() >= memo->geometry().bottom());
    QCOMPARE(tabs->shape(), QTabBar::RoundedSouth);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(app.memoText(), Caption(2) + QStringLiteral("\n"));
}

void TabStripTest::keysChooseTheNeighbour()
{
    AppFixture app;
    TFmain& window = StartWithManyTabs(app);
    TabStrip* tabs = window.tabs();
    tabs->setFocus();
    QCOMPARE(tabs->currentIndex(), 0);
    QTest::keyClick(tabs, Qt::Key_Right);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(app.memoText(), Caption(2) + QStringLiteral("\n"));
    QTest::keyClick(tabs, Qt::Key_Left);
    QTest::keyClick(tabs, Qt::Key_Left);  // nothing before the first
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(app.memoText(), Caption(1) + QStringLiteral("\n"));
}

void TabStripTest::assistiveToolsSeeEveryTab()
{
    AppFixture app;
    TFmain& window = StartWithManyTabs(app);
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(window.tabs());
    QVERIFY(strip);
    QCOMPARE(strip->role(), QAccessible::PageTabList);
    QCOMPARE(strip->text(QAccessible::Name), QStringLiteral("Dateien"));
    QCOMPARE(strip->childCount(), kDocuments);
    QAccessibleInterface* third = strip->child(2);
    QCOMPARE(third->role(), QAccessible::PageTab);
    QCOMPARE(third->text(QAccessible::Name), Caption(3));
    QCOMPARE(strip->indexOfChild(third), 2);
    QVERIFY(!third->state().selected);
    QVERIFY(strip->child(0)->state().selected);

    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window.tabs()->currentIndex(), 2);
    QVERIFY(third->state().selected);
    QCOMPARE(app.memoText(), Caption(3) + QStringLiteral("\n"));
}

QTEST_MAIN(TabStripTest)
#include "tst_tab_strip.moc"
