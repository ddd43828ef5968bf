// What lies under the mouse is highlighted: the tree's row and the tab of the
// strip, each known by the widget and seen in its picture, and gone when the
// mouse leaves.

#include "app_fixture.h"

#include "ui/hover_highlight.h"
#include "ui/tab_strip.h"

#include <QTest>
#include <QTreeWidget>

using namespace zh;
using namespace zh::test;

class HoverTest : public QObject {
    Q_OBJECT

private slots:
    void treeRowUnderMouse();
    void tabUnderMouse();
};

void HoverTest::treeRowUnderMouse()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeWidget* tree = window.tree();
    auto* delegate = dynamic_cast<HoverRowDelegate*>(tree->itemDelegate());
    QVERIFY(delegate);
    QTreeWidgetItem* item = app.node(QStringLiteral("Karten"));  // Girokonto is chosen at the start
    QVERIFY(item && !item->isSelected());
    const QRect row = tree->visualItemRect(item);
    const QImage before = tree->viewport()->grab(row).toImage();

    QTest::mouseMove(tree->viewport(), row.center());
    QTRY_COMPARE(delegate->hoveredRow(), tree->indexFromItem(item));
    QTRY_VERIFY(tree->viewport()->grab(row).toImage() != before);

    // Another row under the mouse: the first is plain again.
    QTest::mouseMove(tree->viewport(), tree->visualItemRect(app.node(QStringLiteral("Verloren"))).center());
    QTRY_COMPARE(delegate->hoveredRow(), tree->indexFromItem(app.node(QStringLiteral("Verloren"))));
    QTRY_COMPARE(tree->viewport()->grab(row).toImage(), before);
}

void HoverTest::tabUnderMouse()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    app.clickNode(QStringLiteral("Karten"));  // two tabs, the first chosen
    TabStrip* tabs = window.tabs();
    QCOMPARE(tabs->count(), 2);
    const QRect second = tabs->tabRect(1);
    const QImage before = tabs->grab(second).toImage();

    QTest::mouseMove(tabs, second.center());
    QTRY_COMPARE(tabs->hoveredTab(), 1);
    QVERIFY(tabs->grab(second).toImage() != before);
    QCOMPARE(tabs->currentIndex(), 0);  // hovering chooses nothing

    QTest::mouseMove(tabs, tabs->tabRect(0).center());
    QTRY_COMPARE(tabs->hoveredTab(), 0);
    QCOMPARE(tabs->grab(second).toImage(), before);
}

QTEST_MAIN(HoverTest)
#include "tst_hover.moc"
