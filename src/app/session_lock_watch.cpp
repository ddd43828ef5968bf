/*
 * Turns D-Bus signals into calls of one callback. The constructor subscribes to the screen saver
 * and sleep signals at once; the session's own lock signal needs its object path, so findSession
 * asks logind for it and sessionFound subscribes when the answer arrives. Answers and signals come
 * through the event loop. One locking of the desktop may raise several signals, so the callback
 * must bear being called again.
 */
#include "app/session_lock_watch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zh {

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");

}  // namespace

SessionLockWatch::SessionLockWatch(QObject* parent, std::function<void()> lock)
    : QObject(parent)
    , lock_(std::move(lock))
{
    setObjectName(QStringLiteral("SessionLockWatch"));
    // Any sender: each desktop's screen saver has a bus name of its own.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // These connections name their slots as text, so renaming a slot or changing its
        // parameters breaks them without a compile error.
        for (const QString& interface :
             {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")})
            session.connect(QString(), QString(), interface, QStringLiteral("ActiveChanged"), this,
                            SLOT(onScreenSaverActive(bool)));
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(kLogind, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                       SLOT(onPrepareForSleep(bool)));
        findSession();
    }
}

void SessionLockWatch::findSession()
{
    // Asked without waiting: a bus that answers slowly never holds up the window.
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                                      QStringLiteral("GetSessionByPID"));
    // D-Bus matches arguments by type and this call takes an unsigned 32-bit number, while
    // applicationPid() returns a 64-bit one.
    ask << uint(QCoreApplication::applicationPid());
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &SessionLockWatch::sessionFound);
}

// Receives the answers to both questions, first by process, then by session name. triedSessionId_
// ends the attempts after the second failure.
void SessionLockWatch::sessionFound(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        // A program started outside the session's process tree: the session the desktop named.
        const QByteArray id = qgetenv("XDG_SESSION_ID");
        if (triedSessionId_ || id.isEmpty())
            return;
        triedSessionId_ = true;
        QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                                          QStringLiteral("GetSession"));
        ask << QString::fromLocal8Bit(id);
        auto* next = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(ask), this);
        connect(next, &QDBusPendingCallWatcher::finished, this, &SessionLockWatch::sessionFound);
        return;
    }
    // Subscribing to this path alone keeps the locking of other sessions from locking this
    // program.
    session_ = reply.value();
    QDBusConnection::systemBus().connect(kLogind, session_.path(), kLogindSession, QStringLiteral("Lock"),
                                         this, SLOT(onSessionLock()));
}

void SessionLockWatch::onScreenSaverActive(bool active)
{
    if (active)
        lock_();
}

// The signal comes again with false on waking, which needs no action.
void SessionLockWatch::onPrepareForSleep(bool start)
{
    if (start)
        lock_();
}

void SessionLockWatch::onSessionLock()
{
    lock_();
}

}  // namespace zh
