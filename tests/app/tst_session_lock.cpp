// The lock with the desktop: a screen saver's signals on a private session
// bus and logind's on a private "system" bus, sent by a fake service in this
// test, lock the window at once; with SperreMitSitzung=0 they do not.

#include "app_fixture.h"

#include "app/session_lock_watch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

using namespace zh;
using namespace zh::test;

namespace {

// Both buses: anyone may own any name and send anything.
const char kBusConfig[] = "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:tmpdir=/tmp</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n";

// The session FakeLogind hands to the program. The test data sends Lock from this path and from
// one ending in _32, so the path alone tells the two cases apart.
const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/_31");

// A bus daemon of this test's own. It ends with the test, also when a check
// fails or the test process dies.
class PrivateBus {
public:
    // Blocks until the daemon has printed its address, for up to ten seconds. On a failed start or
    // a timeout the address stays empty, which initTestCase checks.
    explicit PrivateBus(const QString& configFile)
    {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        // The address arrives on standard output, the channel read below. Without --nofork the
        // daemon could detach, and neither kill() nor the parent-death signal would reach it.
        daemon_.setArguments({QStringLiteral("--config-file=") + configFile,
                              QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        // Runs in the child between fork and exec. The setting survives the exec, so the kernel
        // kills the daemon even when the test crashes and no destructor runs.
        daemon_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        daemon_.start();
        if (daemon_.waitForReadyRead(10'000))
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus()
    {
        // kill() only sends the signal; waiting reaps the child before the QProcess is destroyed.
        daemon_.kill();
        daemon_.waitForFinished();
    }

    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

}  // namespace

// logind as far as the program asks it: the session of a process.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    // QtDBus exports the slot under its C++ name, so the name and the uint argument have to match
    // logind's method. The process id is ignored: whoever asks gets kOwnSession.
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kOwnSession); }
};

// Signals go from send() over a fake connection to one of the private daemons, and from there to
// the window under test, as they would on a desktop. The daemons and the fake logind serve all
// test functions, while each function starts its own AppFixture with the option on or off.
class SessionLockTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void desktopSignals_data();
    void desktopSignals();
    void optionOffIgnoresThem();

private:
    TFmain& start(AppFixture& app, bool lockWithSession);
    void send(bool systemBus, const QString& path, const QString& interface, const QString& member,
              const QVariantList& arguments);

    // Declared before the buses, so it is destroyed after them and the configuration file outlasts
    // the daemons that were started with it.
    QTemporaryDir dir_;
    std::unique_ptr<PrivateBus> sessionBus_, systemBus_;
    FakeLogind logind_;
};

void SessionLockTest::initTestCase()
{
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kBusConfig) > 0);
    // Closing flushes the text to disk; a daemon started earlier could read an empty
    // configuration.
    file.close();
    sessionBus_ = std::make_unique<PrivateBus>(config);
    systemBus_ = std::make_unique<PrivateBus>(config);
    QVERIFY(!sessionBus_->address().isEmpty() && !systemBus_->address().isEmpty());
    // Before anything in this process connects to a bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_->address().toUtf8());
    // Without this the program would talk to the machine's real logind, and the fake signals would
    // not reach it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus_->address().toUtf8());
    // An id inherited from the developer's desktop would name a real session instead of
    // kOwnSession.
    qunsetenv("XDG_SESSION_ID");

    // The fake services get named connections of their own, which send() finds again by these
    // names.
    QDBusConnection session =
        QDBusConnection::connectToBus(sessionBus_->address(), QStringLiteral("fake-session"));
    QDBusConnection system =
        QDBusConnection::connectToBus(systemBus_->address(), QStringLiteral("fake-system"));
    QVERIFY(session.isConnected() && system.isConnected());
    QVERIFY(system.registerService(QStringLiteral("org.freedesktop.login1")));
    // The interface name comes from the Q_CLASSINFO of FakeLogind; ExportAllSlots makes
    // GetSessionByPID callable from the bus.
    QVERIFY(system.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind_,
                                  QDBusConnection::ExportAllSlots));
}

void SessionLockTest::cleanupTestCase()
{
    // The connections are closed while their daemons still run; the other way round they would see
    // the bus vanish.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-session"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-system"));
    sessionBus_.reset();
    systemBus_.reset();
}

// The settings have to be on disk before app.start(). With lockWithSession true the file ends in
// SperreMitSitzung=1, otherwise in 0. The caller keeps app for as long as it uses the returned
// window.
TFmain& SessionLockTest::start(AppFixture& app, bool lockWithSession)
{
    app.writeStandardSet();
    app.writeFile(QStringLiteral("zettelhort.ini"),
                  "[Optionen]\r\nSperreMitSitzung=" + QByteArray(lockWithSession ? "1" : "0"));
    app.scriptLogin(kReadPassword);
    TFmain& window = app.start();
    window.show();
    return window;
}

// QVERIFY in here leaves only this helper: a failure is recorded, but the calling test runs on.
// Success means that the message was queued, not that the program has received it.
void SessionLockTest::send(bool systemBus, const QString& path, const QString& interface,
                           const QString& member, const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
    signal.setArguments(arguments);
    // This constructor looks up an open connection by name and opens none, so initTestCase must
    // have run.
    QDBusConnection bus(systemBus ? QStringLiteral("fake-system") : QStringLiteral("fake-session"));
    QVERIFY(bus.send(signal));
}

void SessionLockTest::desktopSignals_data()
{
    QTest::addColumn<bool>("systemBus");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<bool>("locks");

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    // QTest stores string literals streamed into a row as QString, which fits the columns. The
    // values must keep the order of the columns above.
    QTest::newRow("screen saver on") << false << "/org/freedesktop/ScreenSaver"
                                     << "org.freedesktop.ScreenSaver"
                                     << "ActiveChanged" << QVariantList{true} << true;
    // Same signal as in the row before; only the argument differs, so a program that ignored it
    // would lock here.
    QTest::newRow("screen saver off") << false << "/org/freedesktop/ScreenSaver"
                                      << "org.freedesktop.ScreenSaver"
                                      << "ActiveChanged" << QVariantList{false} << false;
    QTest::newRow("another screen saver on") << false << "/org/gnome/ScreenSaver"
                                             << "org.gnome.ScreenSaver"
                                             << "ActiveChanged" << QVariantList{true} << true;
    QTest::newRow("own session locked") << true << kOwnSession << session << "Lock" << QVariantList{} << true;
    QTest::newRow("another session locked")
        << true << "/org/freedesktop/login1/session/_32" << session << "Lock" << QVariantList{} << false;
    // logind sends PrepareForSleep twice, with true before the sleep and with false after it. Only
    // the first may lock.
    QTest::newRow("going to sleep") << true << "/org/freedesktop/login1" << manager << "PrepareForSleep"
                                    << QVariantList{true} << true;
    QTest::newRow("woken up") << true << "/org/freedesktop/login1" << manager << "PrepareForSleep"
                              << QVariantList{false} << false;
}

void SessionLockTest::desktopSignals()
{
    QFETCH(bool, systemBus);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(bool, locks);

    AppFixture app;
    TFmain& window = start(app, true);
    auto* watch = window.findChild<SessionLockWatch*>();
    QVERIFY(watch);
    // D-Bus does not keep signals for later subscribers, so one sent before the watch is ready
    // would be lost and the row would fail.
    QTRY_VERIFY(watch->watchingSession());  // logind was asked for the session
    send(systemBus, path, interface, member, arguments);
    if (locks) {
        // The signal travels through the daemon and the event loop, so the result is polled rather
        // than checked at once.
        QTRY_VERIFY(window.locked());
        QTRY_COMPARE(app.dialogs.modalCount, 2);  // the unlock dialog follows, cancelled here
    } else {
        // A polled check would succeed immediately, as the window starts unlocked. The fixed wait
        // gives an unwanted lock time to show itself.
        QTest::qWait(200);
        QVERIFY(!window.locked());
    }
    QVERIFY(app.dialogs.messages.isEmpty());
}

void SessionLockTest::optionOffIgnoresThem()
{
    AppFixture app;
    TFmain& window = start(app, false);
    // With the option off the watch object does not exist at all, so there is no readiness to wait
    // for before sending.
    QVERIFY(!window.findChild<SessionLockWatch*>());
    // These three signals each lock the window in desktopSignals, so an unlocked window here is
    // due to the option alone.
    send(false, QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
         QStringLiteral("ActiveChanged"), {true});
    send(true, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
         QStringLiteral("PrepareForSleep"), {true});
    send(true, kOwnSession, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), {});
    QTest::qWait(200);
    QVERIFY(!window.locked());
}

QTEST_MAIN(SessionLockTest)
#include "tst_session_lock.moc"
