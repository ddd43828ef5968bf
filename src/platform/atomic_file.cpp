#include "platform/atomic_file.h"

#include "platform/file_error.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include "platform/no_replace_move.h"
#include "platform/temp_files.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zh {
namespace {

QString CannotCreate(const QString& path, const QString& cause)
{
    return QStringLiteral("Datei %1 kann nicht erstellt werden: %2")
        .arg(QDir::toNativeSeparators(path), cause);
}

}  // namespace

#ifdef Q_OS_WIN

namespace {

void SaveFile(const QString& path, const QByteArray& bytes)
{
    // Owner-only access on Windows comes from the folder's ACL.
    QSaveFile file(QFileInfo(path).canonicalFilePath().isEmpty() ? path
                                                                 : QFileInfo(path).canonicalFilePath());
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(CannotCreate(path, file.errorString()), 0);
}

}  // namespace

void WriteFileAtomically(const QString& path, const QByteArray& bytes, FileAccess,
                         const std::function<void()>& beforeRename)
{
    if (beforeRename)
        beforeRename();
    SaveFile(path, bytes);
}

void CreateFileAtomically(const QString& path, const QByteArray& bytes, FileAccess)
{
    // Not closed against a file made meanwhile here.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw FileExistsError(CannotCreate(path, OsErrorText(EEXIST)), EEXIST);
    SaveFile(path, bytes);
}

#else

namespace {

// As the kernel follows links, at most this many in a row.
constexpr int kMostLinks = 40;

[[noreturn]] void Fail(const QString& path, int osError)
{
    throw FileError(CannotCreate(path, OsErrorText(osError)), osError);
}

// The folder part of a path, with its trailing "/", or nothing for a bare name.
QByteArray FolderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

// Follows a chain of links to the file a write must replace; the path stays
// as it is when it is no link. Returns 0 or the errno (ELOOP for a cycle).
int FollowLinks(QByteArray& path)
{
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        if (followed == kMostLinks)
            return ELOOP;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), std::size_t(target.size()));
        if (length < 0)
            return errno;
        if (length >= target.size())
            return ENAMETOOLONG;
        target.truncate(length);
        if (!target.startsWith('/'))
            target.prepend(FolderOf(path));
        path = std::move(target);
    }
}

// Renaming over a file needs only a writable folder: the file itself must be
// writable too, as writing into it would need.
int MayReplace(const QByteArray& target)
{
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

class TempFile {
public:
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.isEmpty())
            ::unlink(path_.constData());
    }

    // Creates a new file with a short name of its own in `folder`. Returns errno on failure.
    int create(const QByteArray& folder, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray path = folder + NewTempFileName();
            fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                path_ = std::move(path);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return fd_; }
    const QByteArray& path() const { return path_; }

    int closeFile()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

    // After a successful move there is nothing left to remove.
    void release() { path_.clear(); }

private:
    int fd_ = -1;
    QByteArray path_;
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

enum class LastStep {
    Replace,
    CreateOnly
};

// Writes the bytes to a temporary file beside `target` and moves it there.
// `shown` is the path the caller named, for the messages.
void WriteThroughTempFile(const QString& shown, const QByteArray& target, const QByteArray& bytes,
                          FileAccess access, LastStep last, const std::function<void()>& beforeRename = {})
{
    struct stat old {};
    const bool replacing =
        last == LastStep::Replace && ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // A new file with default access gets the usual permissions (0666 less the umask);
    // otherwise the temporary file starts owner-only and, for Default, takes the old
    // file's permissions before any byte is written.
    const mode_t createMode = access == FileAccess::Default && !replacing ? 0666 : 0600;

    TempFile temp;
    if (const int error = temp.create(FolderOf(target), createMode))
        Fail(shown, error);
    if (access == FileAccess::Default && replacing)
        (void)::fchmod(temp.fd(), old.st_mode & 07777);
    if (const int error = WriteAll(temp.fd(), bytes))
        Fail(shown, error);
    if (::fsync(temp.fd()) != 0 && errno != EINVAL)
        Fail(shown, errno);
    if (const int error = temp.closeFile())
        Fail(shown, error);
    if (beforeRename)
        beforeRename();
    if (last == LastStep::Replace) {
        if (::rename(temp.path().constData(), target.constData()) != 0)
            Fail(shown, errno);
    } else if (const int error = MoveWithoutReplacing(temp.path().constData(), target.constData())) {
        if (error == EEXIST)
            throw FileExistsError(CannotCreate(shown, OsErrorText(error)), error);
        Fail(shown, error);
    }
    temp.release();

    // Make the move itself durable; a folder that cannot be synced is no error.
    const QByteArray folder = FolderOf(target);
    const int dirFd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

void WriteFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access,
                         const std::function<void()>& beforeRename)
{
    QByteArray target = QFile::encodeName(path);
    if (const int error = FollowLinks(target))
        Fail(path, error);
    if (const int error = MayReplace(target))
        Fail(path, error);
    WriteThroughTempFile(path, target, bytes, access, LastStep::Replace, beforeRename);
}

void CreateFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access)
{
    WriteThroughTempFile(path, QFile::encodeName(path), bytes, access, LastStep::CreateOnly);
}

#endif

}  // namespace zh
