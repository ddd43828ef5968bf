#include "platform/exclusive_lock.h"

#include "platform/file_error.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zh {
namespace {

QString Shown(const QString& lockFilePath, const QString& shownPath)
{
    return QDir::toNativeSeparators(shownPath.isEmpty() ? lockFilePath : shownPath);
}

[[noreturn]] void CannotLock(const QString& shown, int osError)
{
    throw FileError(CannotLockMessage(shown, osError), osError);
}

// Tries until `wait` is over, with pauses that grow from 1 to 16 ms: a holder
// keeps the lock for milliseconds, so most waits end within the first tries.
template <typename TryOnce>
bool TryUntil(std::chrono::milliseconds wait, TryOnce tryOnce)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (tryOnce())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{16});
    }
}

}  // namespace

QString FolderLockPath(const QString& filePath)
{
    return QFileInfo(filePath).dir().filePath(QStringLiteral(".zhlock"));
}

QString CannotLockMessage(const QString& shownPath, int osError)
{
    return QStringLiteral("Datei %1 kann nicht gesperrt werden: %2")
        .arg(QDir::toNativeSeparators(shownPath), OsErrorText(osError));
}

QString LockBusyMessage(const QString& shownPath)
{
    return QStringLiteral("Datei %1 wird gerade von einem anderen Programm geändert. "
                          "Bitte versuchen Sie es gleich noch einmal!")
        .arg(QDir::toNativeSeparators(shownPath));
}

void ExclusiveLock::verifyHeld(const QString& shownPath) const
{
    busy_->verifyHeld(shownPath);
}

#ifdef Q_OS_WIN

ExclusiveLock::ExclusiveLock(const QString& lockFilePath, std::chrono::milliseconds wait,
                             const QString& shownPath)
{
    const QString shown = Shown(lockFilePath, shownPath);
    HANDLE file =
        ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(lockFilePath).utf16()),
                      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw FileError(QStringLiteral("Datei %1 kann nicht gesperrt werden").arg(shown), 0);
    const bool locked = TryUntil(wait, [file] {
        OVERLAPPED whole{};
        return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0;
    });
    if (!locked) {
        ::CloseHandle(file);
        throw FileError(LockBusyMessage(shown), 0);
    }
    handle_ = file;
    try {
        busy_.emplace(BusyMarkPath(lockFilePath), wait, shown);
    } catch (...) {
        ::CloseHandle(file);
        throw;
    }
}

ExclusiveLock::~ExclusiveLock()
{
    busy_.reset();
    // Closing the handle releases the lock.
    ::CloseHandle(static_cast<HANDLE>(handle_));
}

#else

namespace {

// Open-file-description locks where the system has them: unlike classic
// record locks they exclude two holders in one process, and closing another
// descriptor of the same file does not drop them.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

// 0 when locked, EAGAIN while another holds it, or the errno of a failure.
int TryLock(int fd)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file
    for (;;) {
        if (::fcntl(fd, kSetLock, &whole) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return errno == EACCES ? EAGAIN : errno;
    }
}

}  // namespace

ExclusiveLock::ExclusiveLock(const QString& lockFilePath, std::chrono::milliseconds wait,
                             const QString& shownPath)
{
    const QString shown = Shown(lockFilePath, shownPath);
    // The usual permissions of a new file, as the documents beside it get.
    fd_ = ::open(QFile::encodeName(lockFilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        CannotLock(shown, errno);
    int error = 0;
    const bool locked = TryUntil(wait, [&] {
        error = TryLock(fd_);
        return error != EAGAIN;
    });
    if (!locked || error != 0) {
        ::close(fd_);
        if (!locked)
            throw FileError(LockBusyMessage(shown), EAGAIN);
        CannotLock(shown, error);
    }
    try {
        busy_.emplace(BusyMarkPath(lockFilePath), wait, shown);
    } catch (const FileError& error) {
        ::close(fd_);
        if (error.osError() == EAGAIN)
            throw;  // held by another: the busy message names the holder
        CannotLock(shown, error.osError());
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

ExclusiveLock::~ExclusiveLock()
{
    // The mark goes first, while the record lock still keeps this client's
    // other writers waiting.
    busy_.reset();
    // Closing the descriptor releases the lock.
    ::close(fd_);
}

#endif

}  // namespace zh
