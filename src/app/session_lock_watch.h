#pragma once
// Locks the program together with the desktop: when the screen saver locks
// the screen (ActiveChanged(true) of org.freedesktop.ScreenSaver or
// org.gnome.ScreenSaver on the session bus), when logind locks this
// program's own session (Session.Lock), and before the machine sleeps
// (Manager.PrepareForSleep(true)) on the system bus. Without a bus or such a
// service nothing happens and nothing is said.

#include <QDBusObjectPath>
#include <QObject>

#include <functional>

class QDBusPendingCallWatcher;

namespace zh {

class SessionLockWatch : public QObject {
    Q_OBJECT

public:
    // `lock` runs at each of those moments; it must not wait for the user.
    SessionLockWatch(QObject* parent, std::function<void()> lock);

    // True once the lock signal of this program's logind session is listened to.
    bool watchingSession() const { return !session_.path().isEmpty(); }

private slots:
    void onScreenSaverActive(bool active);
    void onPrepareForSleep(bool start);
    void onSessionLock();

private:
    void findSession();
    void sessionFound(QDBusPendingCallWatcher* call);

    std::function<void()> lock_;
    QDBusObjectPath session_;
    bool triedSessionId_ = false;
};

}  // namespace zh
