#include "platform/read_file.h"

#include "crypto/secure_wipe.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFile>

#include <cerrno>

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
    return QStringLiteral("unvollständig gelesen");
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
#else
QByteArray ReadWholeFile(const QString& path, qint64 limit, FileStatus& seen)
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
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        Fail(path, ReadFailure::NotOpened, OsErrorText(error), error);
    }
    if (!S_ISREG(status.st_mode))
        Fail(path, ReadFailure::NotRegular, NotRegularText());
    const qint64 size = status.st_size;
    seen = {size, qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
    if (size > limit)
        Fail(path, ReadFailure::TooLarge, TooLargeText(limit));

    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    try {
        while (done < size) {
            const qint64 got = ReadSome(path, fd, bytes.data() + done, size - done);
            if (got == 0)  // the file shrank since it was opened
                Fail(path, ReadFailure::Incomplete, IncompleteText());
            done += got;
        }
        char probe;
        if (ReadSome(path, fd, &probe, 1) != 0)  // the file grew since it was opened
            Fail(path, ReadFailure::Incomplete, IncompleteText());
    } catch (...) {
        // What was read may be secret (a key file, a plain text to import).
        SecureWipe(bytes.data(), std::size_t(done));
        throw;
    }
    return bytes;
}
#endif

}  // namespace zh
