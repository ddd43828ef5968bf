#pragma once
// A short-lived exclusive lock between processes, also on other machines: a
// record lock on a small lock file (POSIX, per open file, so two locks of one
// process exclude each other too). It is held for the few milliseconds of one
// read-change-write and released when the object goes; a crashed holder's
// lock ends with its process. Over NFS it needs the lock service (NFSv4 or
// lockd), over SMB a mount with locking.
//
// Some mounts grant record locks on each client alone. So the holder of the
// record lock also makes the busy mark "<lock file>.busy" by exclusive
// create (platform/busy_mark.h), always, on every kind of file system: the
// record lock still keeps out older versions and writers on the server's own
// disk, the mark keeps out the other clients.

#include "platform/busy_mark.h"

#include <QString>

#include <chrono>
#include <optional>

namespace zh {

// How long a writer waits for another holder before it gives up.
inline constexpr std::chrono::milliseconds kShortLockWait{3000};

// The lock file that guards the files of a folder for such short writes:
// ".zhlock" in the folder of `filePath`.
QString FolderLockPath(const QString& filePath);

class ExclusiveLock {
public:
    // Creates the lock file when missing and locks it, waiting at most `wait`
    // for another holder. Throws FileError with a German text naming `shownPath`
    // (the file the lock guards; the lock file when empty) when the lock cannot
    // be had: held longer than `wait`, or not offered by the file system.
    ExclusiveLock(const QString& lockFilePath, std::chrono::milliseconds wait, const QString& shownPath = {});
    ~ExclusiveLock();

    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    // Throws FileError (LockLostMessage naming `shownPath`) when the busy mark
    // was taken over meanwhile. A writer checks it before and after the
    // rename that replaces its file, and reports a failure, never a save.
    void verifyHeld(const QString& shownPath) const;

private:
    std::optional<BusyMark> busy_;
    int fd_ = -1;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#endif
};

// The text for a lock held too long: "Datei <path> wird gerade von einem
// anderen Programm geändert. Bitte versuchen Sie es gleich noch einmal!"
QString LockBusyMessage(const QString& shownPath);

// "Datei <path> kann nicht gesperrt werden: <cause>": a lock that the file
// system refuses.
QString CannotLockMessage(const QString& shownPath, int osError);

}  // namespace zh
