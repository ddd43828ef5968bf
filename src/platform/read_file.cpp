#include "platform/read_file.h"

#include "crypto/secure_wipe.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <optional>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zh {
namespace {

// The causes that are no system error.
QString NotRegularText()
{
    return QStringLiteral("keine gewöhnliche Datei");
}

// The system's text for ENOENT speaks of a folder, which is right for a file
// to be made; a file to be read is simply not there.
QString MissingText()
{
    return QStringLiteral("Datei nicht gefunden");
}

QString TooLargeText(qint64 limit)
{
    return QStringLiteral("größer als %1").arg(SizeLimitText(limit));
}

QString IncompleteText()
{
    return QStringLiteral("unvollständig gelesen (die Datei änderte sich während des Lesens)");
}

[[noreturn]] void Fail(const QString& path, ReadFailure failure, const QString& cause, int osError = 0)
{
    const bool opening = failure != ReadFailure::ReadFailed && failure != ReadFailure::Incomplete;
    const QString text = opening ? QStringLiteral("Datei %1 kann nicht geöffnet werden: %2")
                                 : QStringLiteral("Datei %1 kann nicht gelesen werden: %2");
    throw FileReadError(text.arg(QDir::toNativeSeparators(path), cause), osError, failure);
}

#ifndef Q_OS_WIN
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Bytes read into `buffer`, 0 at the end of the file; retries an interrupted
// read and throws for a failed one.
qint64 ReadSome(const QString& path, int fd, char* buffer, qint64 count)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, std::size_t(count));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            const int error = errno;
            Fail(path, ReadFailure::ReadFailed, OsErrorText(error), error);
        }
    }
}
#endif

}  // namespace

QString SizeLimitText(qint64 bytes)
{
    if (bytes >= (qint64(1) << 30) && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= (qint64(1) << 10) && bytes % (qint64(1) << 10) == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 Bytes").arg(bytes);
}

QByteArray ReadWholeFile(const QString& path, qint64 limit)
{
    FileStatus ignored;
    return ReadWholeFile(path, limit, ignored);
}

#ifdef Q_OS_WIN
QByteArray ReadWholeFile(const QString& path, qint64 limit, FileStatus& seen)
{
    const QFileInfo info(path);
    if (!info.exists())
        Fail(path, ReadFailure::Missing, MissingText(), ENOENT);
    if (!info.isFile())
        Fail(path, ReadFailure::NotRegular, NotRegularText());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, ReadFailure::NotOpened, file.errorString());
    const qint64 size = file.size();
    seen = {size, file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1'000'000};
    if (size > limit)
        Fail(path, ReadFailure::TooLarge, TooLargeText(limit));
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(bytes.data() + done, size - done);
        if (got < 0)
            Fail(path, ReadFailure::ReadFailed, file.errorString());
        if (got == 0)
            Fail(path, ReadFailure::Incomplete, IncompleteText());
        done += got;
    }
    char probe;
    if (file.read(&probe, 1) != 0)
        Fail(path, ReadFailure::Incomplete, IncompleteText());
    return bytes;
}
QByteArray ReadBackFromFileSystem(const QString& path, qint64 limit)
{
    return ReadWholeFile(path, limit);
}
#else
namespace {

// Reads after a change meanwhile before the read counts as failed.
constexpr int kReadAttempts = 5;

struct ForcedStatus {
    mode_t mode = 0;
    FileStatus file;
};

// The open file's status fetched anew from where the file lives: a mount
// that caches attributes (a network share, a user-space file system) may
// otherwise give a size and time from before another client replaced the
// file, and the kernel then also ends the read at that old size.
ForcedStatus StatusOf(const QString& path, int fd)
{
    ForcedStatus result;
#ifdef STATX_BASIC_STATS
    struct statx fresh {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME,
                &fresh) == 0) {
        result.mode = fresh.stx_mode;
        result.file = {qint64(fresh.stx_size), qint64(fresh.stx_mtime.tv_sec) * 1'000'000'000 + fresh.stx_mtime.tv_nsec};
        return result;
    }
    if (errno != ENOSYS && errno != EINVAL) {
        const int error = errno;
        Fail(path, ReadFailure::NotOpened, OsErrorText(error), error);
    }
#endif
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        Fail(path, ReadFailure::NotOpened, OsErrorText(error), error);
    }
    result.mode = status.st_mode;
    result.file = {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
    return result;
}

bool SameStatus(const FileStatus& a, const FileStatus& b)
{
    return a.size == b.size && a.mtimeNs == b.mtimeNs;
}

// One read of the whole file: the bytes, or nothing when the file changed
// while it was read (its size or time differ after the read, or it read
// shorter or longer than its size).
std::optional<QByteArray> ReadOnce(const QString& path, qint64 limit, FileStatus& seen, bool uncached)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it has no effect
    // on a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            Fail(path, ReadFailure::Missing, MissingText(), error);
        // A socket cannot be opened at all.
        if (error == ENXIO)
            Fail(path, ReadFailure::NotRegular, NotRegularText(), error);
        Fail(path, ReadFailure::NotOpened, OsErrorText(error), error);
    }
    const Descriptor file(fd);
    if (uncached)
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const ForcedStatus before = StatusOf(path, fd);
    if (!S_ISREG(before.mode))
        Fail(path, ReadFailure::NotRegular, NotRegularText());
    const qint64 size = before.file.size;
    seen = before.file;
    if (size > limit)
        Fail(path, ReadFailure::TooLarge, TooLargeText(limit));

    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    bool whole = true;
    try {
        while (done < size) {
            const qint64 got = ReadSome(path, fd, bytes.data() + done, size - done);
            if (got == 0) {  // the file shrank since it was opened
                whole = false;
                break;
            }
            done += got;
        }
        char probe;
        if (whole && ReadSome(path, fd, &probe, 1) != 0)  // the file grew since it was opened
            whole = false;
        if (whole && !SameStatus(StatusOf(path, fd).file, before.file))
            whole = false;
    } catch (...) {
        // What was read may be secret (a key file, a plain text to import).
        SecureWipe(bytes.data(), std::size_t(done));
        throw;
    }
    if (!whole) {
        SecureWipe(bytes.data(), std::size_t(done));
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

QByteArray ReadWholeFile(const QString& path, qint64 limit, FileStatus& seen)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (std::optional<QByteArray> bytes = ReadOnce(path, limit, seen, false))
            return *std::move(bytes);
    }
    Fail(path, ReadFailure::Incomplete, IncompleteText());
}

QByteArray ReadBackFromFileSystem(const QString& path, qint64 limit)
{
    // The name may still point at the file this machine cached before the
    // replace: the forced fetch on the path looks it up anew.
#ifdef STATX_BASIC_STATS
    struct statx fresh {};
    (void)::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh);
#endif
    FileStatus seen;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (std::optional<QByteArray> bytes = ReadOnce(path, limit, seen, true))
            return *std::move(bytes);
    }
    Fail(path, ReadFailure::Incomplete, IncompleteText());
}
#endif

}  // namespace zh
