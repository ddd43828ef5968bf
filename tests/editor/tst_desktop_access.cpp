// Every window by keyboard and for screen readers, and readable under any palette:
// Enter or Space shows a tree node, the tab order follows the design, every
// interactive control has an accessible name, and the main window's text keeps
// a contrast of at least 4.5 to its background under a dark and a high-contrast palette.

#include "app_fixture.h"
#include "editor_controls.h"
#include "editor_fixture.h"

#include "access/roles.h"
#include "access/ui/security_dialog.h"
#include "ui/tab_strip.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

using namespace zh;
using namespace zh::test;

namespace {

// QAbstractButton also covers tool buttons and check boxes, and QAbstractItemView covers trees.
// Labels match none of the casts, so Unnamed() skips them.
bool Interactive(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
        qobject_cast<const TabStrip*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// An explicitly set name wins. Otherwise Qt's accessibility interface is asked, which can take the
// name from a button's text or from a label whose buddy is the widget. Without an interface the
// result is empty, and Unnamed() reports the control.
QString AccessibleName(QWidget* widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The interactive controls of a window that a user can see and have no name to announce.
QStringList Unnamed(QWidget* window)
{
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // isVisibleTo() tells whether the widget would show once the window is shown, so the check
        // also works on windows that were never opened.
        if (!Interactive(widget) || !widget->isVisibleTo(window))
            continue;
        // A name of blanks alone counts as missing. The object name and class in the result
        // identify the control.
        if (AccessibleName(widget).trimmed().isEmpty())
            unnamed << widget->objectName() + QLatin1Char('/') +
                    QLatin1String(widget->metaObject()->className());
    }
    return unnamed;
}

// The names of the widgets that Tab reaches from `first`, in order, up to the first one again.
QStringList TabWalk(QWidget* first)
{
    QStringList reached{first->objectName()};
    // The focus chain is a ring, so the walk ends when it meets the first widget again. No key is
    // sent, so a widget that keeps Tab for itself does not stop the walk.
    for (QWidget* next = first->nextInFocusChain(); next && next != first; next = next->nextInFocusChain()) {
        // The chain also links widgets that Tab passes over: hidden ones and those focused by
        // click alone. Both are left out here.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(first->window()))
            reached << next->objectName();
    }
    return reached;
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double Luminance(const QColor& colour)
{
    // Turns an sRGB channel from 0 to 1 into linear light. The three weights below sum to 1, so a
    // grey's luminance is its channel's value: about 0.026 for 45 and 0.791 for 230.
    auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
        0.0722 * channel(colour.blueF());
}

// The order of the colours does not matter. The ratio runs from 1 for equal colours to 21 for
// black and white, (1 + 0.05) / (0 + 0.05). Grey 230 on grey 45 gives about 0.841 / 0.076 = 11.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette()
{
    // setColor() without a group sets the role for the active, inactive and disabled groups alike,
    // so the loop over groups in the test finds the same colours. Roles not set here keep the
    // default palette's colours.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(45, 45, 45));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
    palette.setColor(QPalette::Text, QColor(230, 230, 230));
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    // Black on this blue has a contrast of about 5.3. White would reach only about 4.0, less than
    // the 4.5 the test demands.
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

QPalette HighContrastPalette()
{
    // window text, button, light, dark, mid, text, bright text, base, window
    QPalette palette(Qt::white, Qt::black, Qt::white, Qt::gray, Qt::gray, Qt::white, Qt::white, Qt::black,
                     Qt::black);
    // The constructor has no argument for the selection colours, so they are set separately.
    palette.setColor(QPalette::Highlight, Qt::yellow);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

}  // namespace

// Qt Test runs each private slot as a test, and calls a slot once for each row that its namesake
// ending in _data supplies.
class DesktopAccessTest : public QObject {
    Q_OBJECT

private slots:
    void enterOrSpaceShowsEntry_data();
    void enterOrSpaceShowsEntry();
    void enterOrSpaceFillsEditorFields();
    void everyControlIsNamed();
    void tabOrder();
    void readableUnderAnyPalette_data();
    void readableUnderAnyPalette();
};

void DesktopAccessTest::enterOrSpaceShowsEntry_data()
{
    QTest::addColumn<int>("key");
    // Return on the main block and Enter on the keypad are different key codes in Qt, so each has
    // its own row.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void DesktopAccessTest::enterOrSpaceShowsEntry()
{
    QFETCH(int, key);
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    ControlOf(window, "btedit1")->trigger();
    QTest::keyClick(window.memo(), Qt::Key_End);  // a change to offer for saving
    // The answer must be queued before the key press, because keyClick() returns only after the
    // question has been asked and answered.
    app.dialogs.messageAnswers.push_back(1);
    QTreeWidget* tree = window.tree();
    tree->setCurrentItem(app.node(QStringLiteral("Mail")));
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\nPIN 1234\n"));  // selecting shows nothing

    QTest::keyClick(tree, Qt::Key(key));
    QCOMPARE(app.dialogs.messages.size(), 1);  // the save question, as a click asks it
    QCOMPARE(app.memoText(), QStringLiteral("mail@example.org\n"));
    QCOMPARE(window.tabCaptions(), QStringList{QStringLiteral("mail")});
    QVERIFY(window.memo()->isReadOnly());
}

void DesktopAccessTest::enterOrSpaceFillsEditorFields()
{
    EditorFixture fixture;
    fixture.writeCatalogue(kTwoHeadings);
    Tfedit& editor = fixture.open();
    const QString before = fixture.fields();
    ControlsOf(editor).Tree->setCurrentItem(fixture.node(QStringLiteral("Mail")));
    QCOMPARE(fixture.fields(), before);  // the arrow keys and selecting leave the fields
    QTest::keyClick(ControlsOf(editor).Tree, Qt::Key_Return);
    // The fields read as section, number, caption and document: entry 0 of section B is Mail with
    // mail.vl.
    QCOMPARE(fixture.fields(), QStringLiteral("B|0|Mail|mail.vl"));
    ControlsOf(editor).Tree->setCurrentItem(fixture.node(QStringLiteral("Girokonto")));
    QTest::keyClick(ControlsOf(editor).Tree, Qt::Key_Space);
    QCOMPARE(fixture.fields(), QStringLiteral("A|0|Girokonto|giro.vl"));
    QCOMPARE(editor.result(), 0);
}

void DesktopAccessTest::everyControlIsNamed()
{
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kAdminPassword);
    TFmain& window = app.start();
    QCOMPARE(Unnamed(&window), QStringList());
    const QStringList panels{QStringLiteral("Rolle"), QStringLiteral("Modus"), QStringLiteral("Meldung")};
    QStringList announced;
    // Labels are not interactive, so Unnamed() misses them. The comparison also fixes their number
    // and order.
    for (QLabel* panel : window.statusBar()->findChildren<QLabel*>())
        announced << AccessibleName(panel);
    QCOMPARE(announced, panels);

    EditorFixture fixture;
    fixture.writeCatalogue(kTwoHeadings);
    Tfedit& editor = fixture.open(int(AccessRole::Administrator));  // every command shown
    QCOMPARE(Unnamed(&editor), QStringList());
    // A line edit has no caption of its own, so the exact names are checked here and not just that
    // there is one.
    QCOMPARE(AccessibleName(ControlsOf(editor).Name), QStringLiteral("Beschreibung"));
    QCOMPARE(AccessibleName(ControlsOf(editor).pfad), QStringLiteral("Datei"));

    ScriptedDialogs dialogs;
    TFSecurity passwords(dialogs);
    QCOMPARE(Unnamed(&passwords), QStringList());
    QCOMPARE(passwords.Label2->buddy(), passwords.pwAutor);
    // A second dialog is built because MakeLoginShape() changes the one it is called on.
    TFSecurity login(dialogs);
    login.MakeLoginShape();
    QCOMPARE(Unnamed(&login), QStringList());
}

void DesktopAccessTest::tabOrder()
{
    EditorFixture fixture;
    fixture.writeCatalogue(kTwoHeadings);
    Tfedit& editor = fixture.open(int(AccessRole::Administrator));  // with "Passwort"
    editor.show();  // the tool bar lays out its buttons when shown
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QStringList editorOrder{
        "Tree", "Zweigplus", "Eintragplus", "EintragMinus", "tbedit", "EintragSpeichern", "PWchange", "Name",
        "pfad", "BToeffnen", "btneu",       "section",      "id",     "delFile"};
    QCOMPARE(TabWalk(ControlsOf(editor).Tree), editorOrder);

    ScriptedDialogs dialogs;
    TFSecurity passwords(dialogs);
    const QStringList passwordOrder{"Button1", "Button2",       "pwLesen", "pwAutor",
                                    "pwAdmin", "showPasswords", "newkey"};
    QCOMPARE(TabWalk(passwords.Button1), passwordOrder);
    TFSecurity login(dialogs);
    login.MakeLoginShape();
    // The dialog is the same class as above. TabWalk() drops the widgets that the login shape
    // hides or takes out of the tab order.
    const QStringList loginOrder{"Button1", "Button2", "pwAutor"};  // the one field "Passwort:"
    QCOMPARE(TabWalk(login.Button1), loginOrder);

    // The memo keeps Tab as a character; the tool bar's commands are in the menus with their keys.
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList mainOrder{"Tree", "control", "Memo"};
    QCOMPARE(TabWalk(window.tree()), mainOrder);
}

void DesktopAccessTest::readableUnderAnyPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("dark") << DarkPalette();
    QTest::newRow("high contrast") << HighContrastPalette();
    // The rows are built before the test body switches to Fusion, so this palette comes from the
    // style in use until then.
    QTest::newRow("light") << QApplication::style()->standardPalette();
}

void DesktopAccessTest::readableUnderAnyPalette()
{
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    // Fusion draws its controls from the palette, while native styles may ignore it. Style and
    // palette are set before start(), so that the window is built under them.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(palette);
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();

    const QPalette tree = window.tree()->palette();
    // With the base fixed, the tree's text cannot simply follow the palette: the dark palette's
    // text, grey 230, has a contrast of only about 1.2 on this beige.
    QCOMPARE(tree.color(QPalette::Base), QColor(212, 208, 187));  // the beige stays
    const QPalette memo = window.memo()->palette();
    const QPalette status = window.statusBar()->findChildren<QLabel*>().front()->palette();
    // A window that loses the focus is drawn with the inactive group, so its colours must be
    // readable too.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QVERIFY(Contrast(tree.color(group, QPalette::Text), tree.color(group, QPalette::Base)) >= 4.5);
        QVERIFY(Contrast(tree.color(group, QPalette::HighlightedText),
                         tree.color(group, QPalette::Highlight)) >= 4.5);
        QVERIFY(Contrast(memo.color(group, QPalette::Text), memo.color(group, QPalette::Base)) >= 4.5);
        QVERIFY(Contrast(status.color(group, QPalette::WindowText), status.color(group, QPalette::Window)) >=
                4.5);
    }
    // The palette belongs to the whole application and would otherwise carry over into the next
    // row.
    QApplication::setPalette(before);
}

// The test needs widgets, so QTEST_MAIN creates a QApplication. The moc file is included because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DesktopAccessTest)
#include "tst_desktop_access.moc"
