// The lock when idle and "Sperren": the window hides its content, forgets the
// decrypted text unless it holds unsaved edits, and opens again only for a
// password of the run's role, read anew from the key file.

#include "app_fixture.h"

#include "access/key_file.h"
#include "access/ui/security_dialog.h"
#include "access/unlock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <chrono>

using namespace zh;
using namespace zh::test;
using namespace std::chrono_literals;

namespace {

const QString kGiroText = QStringLiteral("Konto 4711\nPIN 1234\n");

// Starts on the standard set with giro shown and "Sperrzeit" in minutes.
TFmain& Start(AppFixture& app, const QByteArray& password, int lockMinutes = 5)
{
    app.writeStandardSet();
    app.writeFile(QStringLiteral("zettelhort.ini"),
                  "[Optionen]\r\nSperrzeit=" + QByteArray::number(lockMinutes));
    app.scriptLogin(password);
    TFmain& window = app.start();
    window.show();
    return window;
}

bool ContentVisible(TFmain& window)
{
    return window.tree()->isVisibleTo(&window) || window.tabs()->isVisibleTo(&window) ||
        window.memo()->isVisibleTo(&window);
}

// The commands that would show, copy or change text.
const char* const kTextCommands[] = {"btcopy",          "btcopy1",  "indieZwischenablagekopieren1",
                                     "btedit",          "btedit1",  "btsave",
                                     "btsave1",         "btdir",    "bteditbaum",
                                     "mnRename",        "MnDelete", "ausderZwischenablage1",
                                     "EingabeRckgngig1"};

}  // namespace

class IdleLockTest : public QObject {
    Q_OBJECT

private slots:
    void idleLocksHidesAndWipes();
    void inputResetsTheIdleTime_data();
    void inputResetsTheIdleTime();
    void zeroNeverLocks();
    void waitsForAnOpenDialog();
    void unsavedEditsStayAndComeBack();
    void onlyTheRunsRoleUnlocks_data();
    void onlyTheRunsRoleUnlocks();
    void passwordReadAnew();
    void abbruchStaysLocked();
    void ctrlLLocks();
};

void IdleLockTest::idleLocksHidesAndWipes()
{
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    QCOMPARE(app.memoText(), kGiroText);

    app.clock.advance(5min - 1s);
    QVERIFY(!window.locked());
    app.clock.advance(1s);  // no answer is scripted: the unlock dialog is cancelled
    QVERIFY(window.locked());
    QCOMPARE(app.dialogs.modalCount, 2);  // the login, then the unlock
    QVERIFY(!ContentVisible(window));
    QCOMPARE(window.memo()->toPlainText(), QString());
    QVERIFY(!window.memo()->document()->isUndoAvailable());
    QCOMPARE(window.statusText(1), QStringLiteral("Gesperrt"));
    QVERIFY(!app.dialogs.ended());

    // No command reveals or changes anything while locked.
    QGuiApplication::clipboard()->setText(QStringLiteral("fremd"));
    for (const char* name : kTextCommands) {
        QVERIFY2(!ControlOf(window, name)->isEnabled(), name);
        ControlOf(window, name)->trigger();
    }
    window.btcopyClick();
    app.clickNode(QStringLiteral("Mail"));
    window.tabs()->setCurrentIndex(0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("fremd"));
    QCOMPARE(window.memo()->toPlainText(), QString());
    QVERIFY(ControlOf(window, "ber1")->isEnabled());
    QVERIFY(ControlOf(window, "Beenden1")->isEnabled());  // nothing unsaved to lose

    app.scriptLogin(kAuthorPassword);
    window.findChild<QPushButton*>(QStringLiteral("btentsperren"))->click();
    QVERIFY(!window.locked());
    QVERIFY(window.tree()->isVisibleTo(&window));
    QVERIFY(window.memo()->isVisibleTo(&window));
    QCOMPARE(app.memoText(), kGiroText);
    QCOMPARE(window.statusText(1), QStringLiteral("Anzeige"));
    for (const char* name : {"btcopy1", "btedit", "bteditbaum"})
        QVERIFY2(ControlOf(window, name)->isEnabled(), name);
    QVERIFY(!ControlOf(window, "btsave")->isEnabled());  // as before the lock
}

void IdleLockTest::inputResetsTheIdleTime_data()
{
    QTest::addColumn<int>("input");
    QTest::newRow("key") << 0;
    QTest::newRow("mouse move") << 1;
    QTest::newRow("mouse click") << 2;
}

void IdleLockTest::inputResetsTheIdleTime()
{
    QFETCH(int, input);

    AppFixture app;
    TFmain& window = Start(app, kReadPassword);
    app.clock.advance(4min);
    QWidget* target = window.memo()->viewport();
    if (input == 0)
        QTest::keyClick(window.memo(), Qt::Key_Down);
    else if (input == 1)
        QTest::mouseMove(target, QPoint(5, 5));
    else
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    app.clock.advance(4min);
    QVERIFY(!window.locked());
    app.clock.advance(1min);
    QVERIFY(window.locked());
}

void IdleLockTest::zeroNeverLocks()
{
    AppFixture app;
    TFmain& window = Start(app, kReadPassword, 0);
    app.clock.advance(24h);
    QVERIFY(!window.locked());
    QCOMPARE(app.memoText(), kGiroText);
}

void IdleLockTest::waitsForAnOpenDialog()
{
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    QDialog question(&window);
    question.setModal(true);
    question.show();
    app.clock.advance(10min);
    QVERIFY(!window.locked());
    question.close();
    app.clock.advance(5s);
    QVERIFY(window.locked());
}

void IdleLockTest::unsavedEditsStayAndComeBack()
{
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    ControlOf(window, "btedit")->trigger();
    window.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.memo(), QStringLiteral("neu"));
    const QString edited = kGiroText + QStringLiteral("neu");

    app.clock.advance(5min);
    QVERIFY(window.locked());
    QVERIFY(!ContentVisible(window));
    // Whoever finds the window can neither drop nor save the edits.
    QVERIFY(!ControlOf(window, "Beenden1")->isEnabled());
    window.Beenden1Click();
    QVERIFY(!window.close());
    QVERIFY(!app.dialogs.ended());
    QCoreApplication::processEvents();  // the close request asks for the password (cancelled)
    QCOMPARE(app.dialogs.modalCount, 3);
    QVERIFY(window.locked());

    app.scriptLogin(kAuthorPassword);
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(!window.locked());
    QCOMPARE(app.memoText(), edited);
    QVERIFY(window.modified());
    QVERIFY(!window.memo()->isReadOnly());
    QCOMPARE(window.statusText(1), QStringLiteral("Bearbeitung"));
    ControlOf(window, "btsave")->trigger();
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), QByteArray("Konto 4711\r\nPIN 1234\r\nneu"));
}

void IdleLockTest::onlyTheRunsRoleUnlocks_data()
{
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QByteArray>("other");

    QTest::newRow("read run, author typed") << kReadPassword << kAuthorPassword;
    QTest::newRow("read run, administrator typed") << kReadPassword << kAdminPassword;
    QTest::newRow("author run, read typed") << kAuthorPassword << kReadPassword;
    QTest::newRow("administrator run, wrong typed") << kAdminPassword << QByteArray("Admin");
    QTest::newRow("administrator run, empty") << kAdminPassword << QByteArray();
}

void IdleLockTest::onlyTheRunsRoleUnlocks()
{
    QFETCH(QByteArray, role);
    QFETCH(QByteArray, other);

    AppFixture app;
    TFmain& window = Start(app, role);
    const QString roleName = window.statusText(0);
    const int runRole = window.role();
    app.scriptLogin(other);
    app.scriptLogin(other);
    app.scriptLogin(role);
    app.clock.advance(5min);

    QVERIFY(!window.locked());
    QCOMPARE(app.dialogs.modalCount, 4);
    const QString refusal = QStringLiteral("Mit diesem Passwort kann das Fenster nicht entsperrt werden!");
    QCOMPARE(MessageTexts(app.dialogs), QStringList({refusal, refusal}));
    QCOMPARE(app.dialogs.messages.front().caption, QStringLiteral("Fehler"));
    QCOMPARE(window.statusText(0), roleName);  // the role never changes in a run
    QCOMPARE(window.role(), runRole);
    QCOMPARE(app.memoText(), kGiroText);
}

void IdleLockTest::passwordReadAnew()
{
    AppFixture app;
    TFmain& window = Start(app, kAuthorPassword);
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(window.locked());

    // The author's password changed since the login; the key sequence stays.
    Tpass pass;
    pass.slot(1) = kReadPassword;
    pass.slot(2) = "neu";
    pass.slot(3) = kAdminPassword;
    WriteKeyFile(app.path(QStringLiteral("zettelhort.ovl")), pass, app.keySequence, false);
    app.scriptLogin(kAuthorPassword);
    app.scriptLogin("neu");
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(!window.locked());
    QCOMPARE(MessageTexts(app.dialogs).size(), 1);

    // A key file that went missing opens nothing and ends nothing.
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(QFile::remove(app.path(QStringLiteral("zettelhort.ovl"))));
    app.scriptLogin("neu");
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(window.locked());
    QVERIFY(!app.dialogs.ended());
    QVERIFY(MessageTexts(app.dialogs).last().startsWith(QStringLiteral("Die Schlüsseldatei ")));
    QVERIFY(MessageTexts(app.dialogs).last().endsWith(QStringLiteral(" fehlt.")));
}

void IdleLockTest::abbruchStaysLocked()
{
    AppFixture app;
    TFmain& window = Start(app, kReadPassword);
    app.dialogs.modalAnswers.push_back([](QDialog& dialog) {
        auto& login = static_cast<TFSecurity&>(dialog);
        login.pwAutor->setText(QString::fromLatin1(kReadPassword));
        login.Button2->click();  // Abbruch, with the right password typed
        return login.result();
    });
    ControlOf(window, "btsperren")->trigger();
    QVERIFY(window.locked());
    QVERIFY(!app.dialogs.ended());
    QVERIFY(app.dialogs.messages.isEmpty());

    // Asked again by the button or by "Sperren".
    app.scriptLogin(kReadPassword);
    window.btsperrenClick();
    QVERIFY(!window.locked());
    QCOMPARE(app.memoText(), kGiroText);
}

void IdleLockTest::ctrlLLocks()
{
    AppFixture app;
    TFmain& window = Start(app, kReadPassword, 0);
    QAction* lock = ControlOf(window, "btsperren");
    QVERIFY(ControlOf<QMenu>(window, "Datei1")->actions().contains(lock));
    QCOMPARE(lock->text(), QStringLiteral("Sperren"));
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(window.locked());
    QVERIFY(!ContentVisible(window));
}

QTEST_MAIN(IdleLockTest)
#include "tst_idle_lock.moc"
