/*
 * Answers from attributes alone, with QFileInfo on Windows and lstat or stat elsewhere. The
 * presence test looks at a link itself, while the time query follows it, so a dangling link counts
 * as present but has no time.
 */
#include "platform/path_status.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QDateTime>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace zh {

PathPresence PresenceAt(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // exists() follows a link, so a dangling one is only caught by isSymLink().
    if (info.exists() || info.isSymLink())
        return PathPresence::Something;
    return QFileInfo(info.absolutePath()).isDir() ? PathPresence::Nothing : PathPresence::Unknown;
#else
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return PathPresence::Something;
    return errno == ENOENT ? PathPresence::Nothing : PathPresence::Unknown;
#endif
}

std::optional<qint64> ModificationTimeNs(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // Scaled up from milliseconds: the last six digits are 0, unlike those from stat.
    return info.lastModified().toMSecsSinceEpoch() * 1'000'000;
#else
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
#endif
}

}  // namespace zh
