#pragma once
// A short-lived exclusive lock between processes, also on other machines: a
// record lock on a small lock file (POSIX, per open file, so two locks of one
// process exclude each other too). It is held for the few milliseconds of one
// read-change-write and released when the object goes; a crashed holder's
// lock ends with its process. Over NFS it needs the lock service (NFSv4 or
// lockd), over SMB a mount with locking.

#include <QString>

#include <chrono>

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

private:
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
