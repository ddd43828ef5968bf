#include "platform/atomic_file.h"

#include "platform/file_error.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include "platform/secure_random.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zh {
namespace {

// A link is followed, so that the file it points to is replaced and the link stays.
QString ResolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

[[noreturn]] void Fail(const char* format, const QString& path, const QString& cause, int osError)
{
    throw FileError(QString::fromUtf8(format).arg(QDir::toNativeSeparators(path), cause), osError);
}

[[maybe_unused]] [[noreturn]] void Fail(const char* format, const QString& path, int osError)
{
    Fail(format, path, OsErrorText(osError), osError);
}

}  // namespace

#ifdef Q_OS_WIN

void WriteFileAtomically(const QString& path, const QByteArray& bytes, FileAccess)
{
    // Owner-only access on Windows comes from the folder's ACL.
    QSaveFile file(ResolvedTarget(path));
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        Fail("%1 kann nicht erstellt werden: %2", path, file.errorString(), 0);
    if (file.write(bytes) != bytes.size())
        Fail("In %1 kann nicht geschrieben werden: %2", path, file.errorString(), 0);
    if (!file.commit())
        Fail("%1 kann nicht ersetzt werden: %2", path, file.errorString(), 0);
}

#else

namespace {

class TempFile {
public:
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }

    // Creates a new file with a random name beside target. Returns errno on failure.
    int create(const QByteArray& target, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = target + ".tmp" + SecureRandomBytes(6).toHex();
            fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return fd_; }
    const QByteArray& name() const { return name_; }

    int closeFile()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

    // After a successful rename there is nothing left to remove.
    void release() { name_.clear(); }

private:
    int fd_ = -1;
    QByteArray name_;
};

int WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

}  // namespace

void WriteFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access)
{
    const QByteArray target = QFile::encodeName(ResolvedTarget(path));

    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // A new file with default access gets the usual permissions (0666 less the umask);
    // otherwise the temporary file starts owner-only and, for Default, takes the old
    // file's permissions before any byte is written.
    const mode_t createMode = access == FileAccess::Default && !replacing ? 0666 : 0600;

    TempFile temp;
    if (const int error = temp.create(target, createMode))
        Fail("%1 kann nicht erstellt werden: %2", path, error);
    if (access == FileAccess::Default && replacing)
        (void)::fchmod(temp.fd(), old.st_mode & 07777);
    if (const int error = WriteAll(temp.fd(), bytes))
        Fail("In %1 kann nicht geschrieben werden: %2", path, error);
    if (::fsync(temp.fd()) != 0 && errno != EINVAL)
        Fail("In %1 kann nicht geschrieben werden: %2", path, errno);
    if (const int error = temp.closeFile())
        Fail("In %1 kann nicht geschrieben werden: %2", path, error);
    if (::rename(temp.name().constData(), target.constData()) != 0)
        Fail("%1 kann nicht ersetzt werden: %2", path, errno);
    temp.release();

    // Make the rename itself durable; a folder that cannot be synced is no error.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

#endif

}  // namespace zh
