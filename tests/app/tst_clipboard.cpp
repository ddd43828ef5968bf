// The clipboard that forgets: what the program copies is marked as secret
// for clipboard managers, and taken off again after the set time and at the
// end, but only while the clipboard still holds it.

#include "app_fixture.h"

#include "app/clipboard_guard.h"
#include "app/secret_memo.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <memory>

using namespace zh;
using namespace zh::test;
using namespace std::chrono_literals;

namespace {

// Includes the line end after the last line, as the memo's text does. The comparisons are exact,
// so a copy that dropped it would fail.
const QString kGiroText = QStringLiteral("Konto 4711\nPIN 1234\n");

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

// True only if the clipboard holds data and the hint format contains exactly "secret"; an empty
// clipboard counts as unmarked.
bool MarkedSecret()
{
    const QMimeData* data = Clipboard()->mimeData();
    return data && data->data(QLatin1String(kPasswordManagerHintFormat)) == "secret";
}

// Starts on the standard set, giro shown, with this [Optionen] line.
TFmain& Start(AppFixture& app, const QByteArray& option, const QByteArray& password = kReadPassword)
{
    app.writeStandardSet();
    app.writeFile(QStringLiteral("zettelhort.ini"), "[Optionen]\r\n" + option + "\r\n");
    app.scriptLogin(password);
    // The clipboard outlives the single test, so text left by an earlier one is removed before the
    // program starts.
    Clipboard()->clear();
    return app.start();
}

}  // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void copyIsMarkedAndForgotten();
    void newCopyStartsTheTimeAgain();
    void anotherTextIsLeftAlone_data();
    void anotherTextIsLeftAlone();
    void zeroKeepsIt();
    void endOfProgram_data();
    void endOfProgram();
    void memoKeysCopyThroughTheGuard();
    void memoMarksEveryExport();
};

void ClipboardTest::copyIsMarkedAndForgotten()
{
    AppFixture app;
    TFmain& window = Start(app, "Zwischenablage=30");
    ControlOf(window, "btcopy1")->trigger();
    QCOMPARE(Clipboard()->text(), kGiroText);
    QVERIFY(MarkedSecret());

    // One second before the limit nothing may have happened, neither to the text nor in the status
    // line. The next second completes the 30 and clears both text and mark, and the note takes its
    // time from the fake clock.
    app.clock.advance(29s);
    QCOMPARE(Clipboard()->text(), kGiroText);
    QCOMPARE(window.statusText(2), QString());
    app.clock.advance(1s);
    QCOMPARE(Clipboard()->text(), QString());
    QCOMPARE(window.statusText(2), QStringLiteral("Zwischenablage um 09:30 Uhr geleert"));
}

void ClipboardTest::newCopyStartsTheTimeAgain()
{
    AppFixture app;
    TFmain& window = Start(app, "Zwischenablage=30");
    ControlOf(window, "btcopy")->trigger();
    app.clock.advance(20s);
    app.clickNode(QStringLiteral("Mail"));
    ControlOf(window, "indieZwischenablagekopieren1")->trigger();
    // 40 seconds have now passed since the first copy but only 20 since the second. Had the first
    // timer kept running, the text would be gone; it goes after 10 more, at 30 seconds from the
    // second copy.
    app.clock.advance(20s);
    QCOMPARE(Clipboard()->text(), QStringLiteral("mail@example.org\n"));
    app.clock.advance(10s);
    QCOMPARE(Clipboard()->text(), QString());
}

void ClipboardTest::anotherTextIsLeftAlone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marked");

    QTest::newRow("another text") << QStringLiteral("fremd") << false;
    QTest::newRow("another marked text") << QStringLiteral("fremd") << true;
    // Another program copied the same text, without our mark.
    QTest::newRow("same text unmarked") << kGiroText << false;
}

void ClipboardTest::anotherTextIsLeftAlone()
{
    QFETCH(QString, text);
    QFETCH(bool, marked);

    AppFixture app;
    TFmain& window = Start(app, "Zwischenablage=30");
    ControlOf(window, "btcopy1")->trigger();
    // setMimeData() takes ownership of the object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(text);
    if (marked)
        data->setData(QLatin1String(kPasswordManagerHintFormat), "secret");
    Clipboard()->setMimeData(data);

    // Far beyond the 30 seconds. The clipboard is cleared only if both text and mark match the
    // program's own copy, and each row breaks at least one of the two.
    app.clock.advance(1h);
    QCOMPARE(Clipboard()->text(), text);
    QCOMPARE(window.statusText(2), QString());
}

void ClipboardTest::zeroKeepsIt()
{
    AppFixture app;
    TFmain& window = Start(app, "Zwischenablage=0");
    ControlOf(window, "btcopy1")->trigger();
    // A time of 0 switches off the clearing but not the mark for clipboard managers.
    QVERIFY(MarkedSecret());
    app.clock.advance(24h);
    QCOMPARE(Clipboard()->text(), kGiroText);
    QCOMPARE(window.statusText(2), QString());
}

void ClipboardTest::endOfProgram_data()
{
    QTest::addColumn<int>("keepSeconds");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("left");

    QTest::newRow("ours is cleared") << 30 << false << QString();
    QTest::newRow("another's stays") << 30 << true << QStringLiteral("fremd");
    QTest::newRow("0 keeps it") << 0 << false << QStringLiteral("geheim");
}

void ClipboardTest::endOfProgram()
{
    QFETCH(int, keepSeconds);
    QFETCH(bool, replaced);
    QFETCH(QString, left);

    FakeClock clock;
    QStringList notes;
    {
        // The inner block ends the guard's life, and its destructor does the clearing at the end
        // of the program. The clock and the notes are declared outside, so they outlive the guard
        // and can be checked afterwards.
        ClipboardGuard guard(clock, std::chrono::seconds(keepSeconds),
                             [&](const QString& note) { notes.append(note); });
        guard.copy(QStringLiteral("geheim"));
        QVERIFY(MarkedSecret());
        if (replaced)
            Clipboard()->setText(QStringLiteral("fremd"));
    }
    QCOMPARE(Clipboard()->text(), left);
    QVERIFY(notes.isEmpty());  // the window that would show it is gone
    clock.advance(1h);         // nothing is left to ring
    QCOMPARE(Clipboard()->text(), left);
}

void ClipboardTest::memoKeysCopyThroughTheGuard()
{
    AppFixture app;
    TFmain& window = Start(app, "Zwischenablage=30", kAuthorPassword);
    window.show();
    QPlainTextEdit* memo = window.memo();
    memo->setFocus();
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);  // "Konto"
    memo->setTextCursor(cursor);

    // A read-only memo copies but does not cut.
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    // Start() emptied the clipboard, so it must still be empty: the refused cut may not even copy.
    QCOMPARE(Clipboard()->text(), QString());
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard()->text(), QStringLiteral("Konto"));
    QVERIFY(MarkedSecret());
    QCOMPARE(app.memoText(), kGiroText);

    ControlOf(window, "btedit")->trigger();
    // "Konto 4711" and its line end take positions 0 to 10, so the second line begins at 11. Its 8
    // characters and line end reach up to 20.
    cursor.setPosition(11);
    cursor.setPosition(20, QTextCursor::KeepAnchor);  // "PIN 1234\n", across the line end
    memo->setTextCursor(cursor);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    // Inside a selection Qt marks the end of a paragraph with a character of its own. The copy
    // must hold an ordinary "\n" instead.
    QCOMPARE(Clipboard()->text(), QStringLiteral("PIN 1234\n"));
    QVERIFY(MarkedSecret());
    QCOMPARE(app.memoText(), QStringLiteral("Konto 4711\n"));
    QVERIFY(window.modified());
    // A single undo brings the whole text back, so the cut has to be one step in the memo's
    // history.
    memo->undo();
    QCOMPARE(app.memoText(), kGiroText);

    app.clock.advance(30s);
    QCOMPARE(Clipboard()->text(), QString());
}

// What the memo hands out by other ways than the clipboard (the X11
// selection, a drag) is marked too.
void ClipboardTest::memoMarksEveryExport()
{
    SecretMemo memo;
    memo.setPlainText(QStringLiteral("PIN 1234"));
    memo.selectAll();
    // The caller owns the returned object. It never reaches the clipboard here, so the test has to
    // free it itself.
    const std::unique_ptr<QMimeData> data(memo.createMimeDataFromSelection());
    QCOMPARE(data->text(), QStringLiteral("PIN 1234"));
    QCOMPARE(data->data(QLatin1String(kPasswordManagerHintFormat)), QByteArray("secret"));
}

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
