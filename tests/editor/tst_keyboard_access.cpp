// Every command of the main window by keyboard: a walk over what keys reach
// (the menu bar's menus, shortcuts, and the pop-up menus of the controls that
// Tab reaches) that fails when a tool-bar command is mouse-only; "Neue Datei"
// in the "Datei" menu with its own key; the read-only memo's keyboard caret;
// the focus in the memo when editing begins.

#include "app_fixture.h"
#include "main_window_access.h"

#include "access/roles.h"

#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace zh;
using namespace zh::test;

namespace {

// The commands that keys reach: each menu of the menu bar (Alt and the arrows
// walk them), each shortcut, and the pop-up menu of each control in the Tab
// chain (the Menu key opens it).
QSet<QAction*> KeyboardReachable(TFmain& window)
{
    QSet<QAction*> reached;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                reached.insert(item);
    for (QAction* action : window.findChildren<QAction*>())
        if (!action->shortcut().isEmpty())
            reached.insert(action);
    for (QMenu* popup : {ControlOf<QMenu>(window, "MenuMemo"), ControlOf<QMenu>(window, "MenuControl")}) {
        const QWidget* owner = popup == ControlOf<QMenu>(window, "MenuMemo")
            ? static_cast<QWidget*>(window.memo())
            : ControlOf<QWidget>(window, "control");
        if (owner->focusPolicy() & Qt::TabFocus)
            for (QAction* item : popup->actions())
                reached.insert(item);
    }
    return reached;
}

// A tool button's command is reached when it is itself, or when the menu
// command it copies (same picture) is.
QStringList MouseOnly(TFmain& window)
{
    const QSet<QAction*> reached = KeyboardReachable(window);
    QStringList mouseOnly;
    for (QAction* button : ControlOf<QToolBar>(window, "ToolBar1")->actions()) {
        if (button->isSeparator() || reached.contains(button))
            continue;
        const bool twin = std::any_of(reached.begin(), reached.end(), [button](const QAction* item) {
            return !item->icon().isNull() && item->icon().cacheKey() == button->icon().cacheKey();
        });
        if (!twin)
            mouseOnly << button->objectName();
    }
    return mouseOnly;
}

}  // namespace

class KeyboardAccessTest : public QObject {
    Q_OBJECT

private slots:
    void noCommandIsMouseOnly();
    void newDocumentInFileMenu();
    void readOnlyMemoHasKeyboardCaret();
    void editingPutsFocusInMemo();
};

void KeyboardAccessTest::noCommandIsMouseOnly()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kAdminPassword);
    app.clickNode(QStringLiteral("Karten"));  // every tool button shown and enabled
    QCOMPARE(MouseOnly(window), QStringList());

    // The walk sees a command that only the tool bar holds.
    auto* mouseOnly = new QAction(QStringLiteral("Nur mit der Maus"), &window);
    mouseOnly->setObjectName(QStringLiteral("mouseOnly"));
    ControlOf<QToolBar>(window, "ToolBar1")->addAction(mouseOnly);
    QCOMPARE(MouseOnly(window), QStringList{QStringLiteral("mouseOnly")});
}

void KeyboardAccessTest::newDocumentInFileMenu()
{
    AppFixture app;
    int made = 0;
    app.commands.newDocument = [&made](CommandView&) { ++made; };
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAction* command = ControlOf(window, "btDateineu");
    QVERIFY(ControlOf<QMenu>(window, "Datei1")->actions().contains(command));
    QVERIFY(ControlOf<QToolBar>(window, "ToolBar1")->actions().contains(command));
    const QKeySequence key(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
    QCOMPARE(command->shortcut(), key);
    for (QAction* other : window.findChildren<QAction*>())
        QVERIFY2(other == command || other->shortcut() != key, qPrintable(other->objectName()));

    // caption clicked | the command enabled, and the key makes a document
    const QList<std::pair<QString, bool>> cases{{QStringLiteral("Girokonto"), false},
                                                {QStringLiteral("Karten"), true},
                                                {QStringLiteral("Banken"), false}};
    for (const auto& [caption, enabled] : cases) {
        app.clickNode(caption);
        QVERIFY(command->isVisible());
        QCOMPARE(command->isEnabled(), enabled);
        const int before = made;
        window.tree()->setFocus();
        QTest::keyClick(window.tree(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(made, before + (enabled ? 1 : 0));
    }
}

void KeyboardAccessTest::readOnlyMemoHasKeyboardCaret()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kReadPassword);
    app.clickNode(QStringLiteral("Girokonto"));
    QPlainTextEdit* memo = window.memo();
    const QString shown = memo->toPlainText();
    QVERIFY(shown.contains(QLatin1Char('\n')));
    QVERIFY(memo->isReadOnly());
    QVERIFY(memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);

    // The first line chosen by keys; typing changes nothing.
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(memo->textCursor().selectedText(), shown.section(QLatin1Char('\n'), 0, 0));
    QTest::keyClicks(memo, QStringLiteral("x"));
    QTest::keyClick(memo, Qt::Key_Delete);
    QCOMPARE(memo->toPlainText(), shown);
    QVERIFY(memo->isReadOnly());
}

void KeyboardAccessTest::editingPutsFocusInMemo()
{
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    app.clickNode(QStringLiteral("Girokonto"));
    window.tree()->setFocus();
    ControlOf(window, "btedit")->trigger();
    QVERIFY(!window.memo()->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.memo()));
}

QTEST_MAIN(KeyboardAccessTest)
#include "tst_keyboard_access.moc"
