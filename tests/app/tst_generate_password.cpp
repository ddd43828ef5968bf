// "Passwort erzeugen…" in the main window: offered while editing only, by
// Ctrl+G, the "Text" menu and the memo's pop-up menu; the dialog driven by
// keys and mouse; "Einfügen" puts the password at the cursor as an edit,
// "Abbrechen" changes nothing.

#include "access/password_generator.h"
#include "access/ui/password_generator_dialog.h"
#include "app_fixture.h"
#include "main_window_access.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace zh;
using namespace zh::test;

namespace {

// Unlike a window that is merely shown, an active one also gets its shortcuts, which the tests
// with Ctrl+G need.
TFmain& StartShowing(AppFixture& app)
{
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    // On failure QVERIFY leaves its function with a bare return, which does not compile where a
    // reference must be returned. Inside the lambda it does; a failure is recorded and the
    // function still returns the window.
    [&] { QVERIFY(app.showActive()); }();
    return window;
}

// Shown, so that mouse clicks reach its buttons as they would on the screen.
PasswordGeneratorDialog& Shown(QDialog& dialog)
{
    dialog.show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(&dialog)); }();
    // The cast is not checked. It holds as long as the answer that calls this is queued after the
    // login and used up by the generator command.
    return static_cast<PasswordGeneratorDialog&>(dialog);
}

// Replaces a spin box's value by typing, as a user does.
void TypeNumber(QSpinBox* box, const QString& number)
{
    box->setFocus();
    // Selects the old number, so that the typed digits replace it and are not added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, number);
}

}  // namespace

class GeneratePasswordTest : public QObject {
    Q_OBJECT

private slots:
    void offeredWhileEditingOnly();
    void insertsAtTheCursor_data();
    void insertsAtTheCursor();
    void passphraseByKeys();
    void cancelChangesNothing();
};

void GeneratePasswordTest::offeredWhileEditingOnly()
{
    AppFixture app;
    TFmain& window = StartShowing(app);
    // Both menus hold this same action, so its enabled state and shortcut apply in both places and
    // to the keyboard.
    QAction* command = ControlOf(window, "mnPasswortErzeugen");
    QCOMPARE(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    QVERIFY(ControlOf<QMenu>(window, "Memo1")->actions().contains(command));
    QVERIFY(ControlOf<QMenu>(window, "MenuMemo")->actions().contains(command));
    QVERIFY(!command->isEnabled());
    // The login has already opened modal dialogs, so the tests compare with the count reached here
    // and not with zero.
    const int loginDialogs = app.dialogs.modalCount;
    QTest::keyClick(window.memo(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(app.dialogs.modalCount, loginDialogs);

    ControlOf(window, "btedit1")->trigger();
    QVERIFY(command->isEnabled());
    ControlOf(window, "btsave1")->trigger();  // nothing changed: editing ends
    QVERIFY(!command->isEnabled());
}

void GeneratePasswordTest::insertsAtTheCursor_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Ctrl+G") << false;
    QTest::newRow("pop-up menu") << true;
}

void GeneratePasswordTest::insertsAtTheCursor()
{
    QFETCH(bool, byMenu);
    AppFixture app;
    TFmain& window = StartShowing(app);
    const QString before = app.memoText();
    ControlOf(window, "btedit1")->trigger();
    window.memo()->setFocus();
    // With the cursor at the very start, the expected text is simply the password followed by the
    // old text.
    window.memo()->moveCursor(QTextCursor::Start);
    const int loginDialogs = app.dialogs.modalCount;

    // Filled inside the dialog's answer and checked after the command has returned, so both have
    // to be declared outside the lambda.
    QString inserted;
    QString strength;
    // The answer plays the user: it is called with the dialog while the command waits, and the
    // result it returns tells the command how the dialog was closed.
    app.dialogs.modalAnswers.push_back([&](QDialog& modal) {
        PasswordGeneratorDialog& dialog = Shown(modal);
        // The defaults: 20 characters of all four groups.
        [&] {
            // The checks sit in a lambda of their own, because the bare return of QCOMPARE does
            // not fit the outer one, which returns a result. The number of words is disabled while
            // characters are chosen.
            QCOMPARE(dialog.length->value(), 20);
            QCOMPARE(dialog.words->value(), 6);
            QVERIFY(dialog.characters->isChecked());
            QCOMPARE(dialog.output->text().size(), 20);
            QVERIFY(!dialog.words->isEnabled());
        }();
        // "Neu" by mouse draws another; 12 characters without look-alikes by keys.
        const QString first = dialog.output->text();
        QTest::mouseClick(dialog.regenerate, Qt::LeftButton);
        // Two random draws of 20 characters are practically never equal, so this comparison does
        // not fail by chance.
        [&] { QVERIFY(dialog.output->text() != first); }();
        TypeNumber(dialog.length, QStringLiteral("12"));
        dialog.avoidLookalikes->setFocus();
        QTest::keyClick(dialog.avoidLookalikes, Qt::Key_Space);
        [&] {
            // "Neu" was not pressed again: changing the length or the option draws a new password
            // by itself.
            QCOMPARE(dialog.output->text().size(), 12);
            QVERIFY(dialog.avoidLookalikes->isChecked());
        }();
        // Read after the last change, since an earlier text would no longer be the one inserted.
        inserted = dialog.output->text();
        strength = dialog.strength->text();
        QTest::mouseClick(dialog.insert, Qt::LeftButton);
        return dialog.result();
    });
    if (byMenu) {
        const QPoint at = window.memo()->cursorRect().center();
        RightClick(window.memo()->viewport(), at);
        ChooseFromMenu(ControlOf<QMenu>(window, "MenuMemo"), ControlOf(window, "mnPasswortErzeugen"));
    } else {
        QTest::keyClick(window.memo(), Qt::Key_G, Qt::ControlModifier);
    }

    // Either way of calling the command opens exactly one dialog.
    QCOMPARE(app.dialogs.modalCount, loginDialogs + 1);
    QCOMPARE(inserted.size(), 12);
    for (const QChar c : QStringLiteral("0O1lI"))
        QVERIFY2(!inserted.contains(c), qPrintable(inserted));
    // 12 · log2 89, less those without one of the groups: 77 bits.
    QCOMPARE(strength,
             QStringLiteral("Entropie: %1 Bit – stark")
                 .arg(int(PasswordEntropyBits(PasswordRules{12, true, true, true, true, true}))));
    QCOMPARE(app.memoText(), inserted + before);
    QVERIFY(window.modified());
    // The cursor ends up behind the password, at position 12, so typing can go on from there.
    QCOMPARE(window.memo()->textCursor().position(), inserted.size());
}

void GeneratePasswordTest::passphraseByKeys()
{
    AppFixture app;
    TFmain& window = StartShowing(app);
    ControlOf(window, "btedit1")->trigger();
    window.memo()->setFocus();
    window.memo()->moveCursor(QTextCursor::End);
    const QString before = app.memoText();

    // With four words the value is 51.7, and the label is expected to show 51: the fraction is cut
    // off, not rounded.
    QString strength;
    app.dialogs.modalAnswers.push_back([&](QDialog& modal) {
        PasswordGeneratorDialog& dialog = Shown(modal);
        // A radio button reacts only on its mark and text. The click goes near the left edge,
        // since the middle of a wide widget may lie beyond them.
        QTest::mouseClick(dialog.passphrase, Qt::LeftButton, {}, QPoint(8, dialog.passphrase->height() / 2));
        TypeNumber(dialog.words, QStringLiteral("4"));
        dialog.separator->setFocus();
        QTest::keyClick(dialog.separator, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.separator, QStringLiteral("."));
        // Taken before Return is pressed, as that key closes the dialog.
        strength = dialog.strength->text();
        QTest::keyClick(dialog.separator, Qt::Key_Return);  // "Einfügen" is the default button
        return dialog.result();
    });
    QTest::keyClick(window.memo(), Qt::Key_G, Qt::ControlModifier);

    // The cursor was at the end, so whatever follows the old text is the passphrase.
    const QString inserted = app.memoText().mid(before.size());
    // The typed dot is the only separator, so four words are joined by three dots.
    const QStringList words = inserted.split(u'.');
    QCOMPARE(words.size(), 4);
    for (const QString& word : words)
        QVERIFY2(PassphraseWords().contains(word), qPrintable(inserted));
    // 4 · log2 7776 = 51.7 bits.
    QCOMPARE(strength, QStringLiteral("Entropie: 51 Bit – mittel"));
    QVERIFY(window.modified());
}

void GeneratePasswordTest::cancelChangesNothing()
{
    AppFixture app;
    TFmain& window = StartShowing(app);
    ControlOf(window, "btedit1")->trigger();
    const QString before = app.memoText();
    const int loginDialogs = app.dialogs.modalCount;
    for (const bool byEscape : {true, false}) {
        // byEscape is captured by reference. That works because the command below calls the answer
        // within the same round of the loop.
        app.dialogs.modalAnswers.push_back([&](QDialog& modal) {
            PasswordGeneratorDialog& dialog = Shown(modal);
            if (byEscape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.cancel, Qt::LeftButton);
            return dialog.result();
        });
        // Editing is still on after the first cancelled dialog, so the command can be triggered
        // again in the second round.
        ControlOf(window, "mnPasswortErzeugen")->trigger();
    }
    QCOMPARE(app.dialogs.modalCount, loginDialogs + 2);
    QCOMPARE(app.memoText(), before);
    // A dialog that was opened and cancelled does not count as an edit, so no save question would
    // follow.
    QVERIFY(!window.modified());
}

QTEST_MAIN(GeneratePasswordTest)
#include "tst_generate_password.moc"
