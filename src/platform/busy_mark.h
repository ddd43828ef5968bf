#pragma once
// The part of a folder's short lock that holds across clients which each
// grant record locks on their own (a network mount with local locks, a
// caching user-space mount): a file made by exclusive create, which every
// client sees at the server. It holds a random id of this one holding and
// the holder's identity (platform/process_identity.h).
//
// A mark counts as stale when its holder is provably gone (same machine,
// boot and process namespace, process ended), or when the waiter has itself
// seen it unchanged for staleAfter on its own monotonic clock: no machine's
// written time is ever compared with another machine's clock. The holder
// rewrites it (a counter line) every renewEvery while it holds it, so a
// live holder's mark never looks unchanged that long; a stopped or hung
// holder's mark does.
//
// Breaking a stale mark: the waiter first makes "<mark>.broken-<id of the
// stale mark>" by exclusive create. Only the one waiter that made it may
// remove the stale mark, and only after reading that it still holds the very
// content seen stale; then it competes for the mark by exclusive create like
// any newcomer. Two waiters that find one mark stale at once thus never both
// remove it, and none removes a mark made after it.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zh {

struct BusyTiming {
    std::chrono::milliseconds staleAfter{15000};
    std::chrono::milliseconds renewEvery{3000};
};

BusyTiming CurrentBusyTiming();
// For tests, and for the tests' helper processes.
void SetBusyTimingForTesting(const BusyTiming& timing);

// The mark beside a folder's record lock file: "<lock file>.busy".
QString BusyMarkPath(const QString& lockFilePath);

class BusyMark {
public:
    // Makes the mark, waiting at most `wait` for a holder that shows signs of
    // life, and up to staleAfter for one that does not. Throws FileError
    // naming `shown`, the holder and when its mark will count as stale.
    BusyMark(QString path, std::chrono::milliseconds wait, const QString& shown);
    // Stops renewing and removes the mark while it is still this one's.
    ~BusyMark();
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

    // Throws FileError (LockLostMessage) when the mark no longer holds this
    // holding's id: another took it over as stale, so a write made under it
    // may have met another's.
    void verifyHeld(const QString& shown) const;

    const QByteArray& id() const { return id_; }

private:
    void renewWhileHeld();

    QString path_;
    QByteArray id_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread renewer_;
};

// "Datei <path> wurde nicht sicher gespeichert: …": the write's outcome is
// not known, since the folder's lock was taken over meanwhile.
QString LockLostMessage(const QString& shownPath);

}  // namespace zh
