/*
 * Builds names for temporary files that carry the writer's host hash and process id, reads such
 * names back, and deletes leftovers by what they say. Building and parsing share the prefix and
 * digit counts below, so a change to one must keep the other in step. The cleanup touches only
 * names that the parser accepts in full.
 */
#include "platform/temp_files.h"

#include "platform/secure_random.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#endif

namespace zh {
namespace {

constexpr QByteArrayView kPrefix = ".zhtmp-";
constexpr qsizetype kHostDigits = 8;
constexpr qsizetype kRandomDigits = 12;
constexpr qsizetype kMostPidDigits = 19;
// A writer takes seconds; one whose file has not changed for a day is gone,
// whoever it was.
constexpr qint64 kStaleAfterSeconds = 24 * 60 * 60;

bool AllHex(QByteArrayView digits)
{
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool AllDecimal(QByteArrayView digits)
{
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

bool ProcessEnded(std::int64_t pid)
{
#ifdef Q_OS_WIN
    Q_UNUSED(pid);
    return false;  // not known here: only the age counts
#else
    // kill takes 0 and negative numbers for process groups, and a number cut down to pid_t would
    // name another process; neither counts as ended.
    if (pid <= 0 || pid != std::int64_t(pid_t(pid)))
        return false;
    // Signal 0 only probes. EPERM means that the process exists under another user, so ESRCH alone
    // proves the end.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#endif
}

std::uint32_t ThisHost()
{
    // FNV-1a: short, stable and the same in every program of this host.
    std::uint32_t hash = 2166136261u;
    for (const char c : QSysInfo::machineHostName().toUtf8()) {
        // Through unsigned char, so that a byte above 127 hashes alike whether char is signed or
        // not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

QByteArray TempFileName(std::uint32_t host, std::int64_t pid)
{
    // The padding keeps the host at the 8 digits the parser demands: 1a2b becomes 00001a2b. Six
    // random bytes give 12 digits.
    return kPrefix.toByteArray() + QByteArray::number(host, 16).rightJustified(kHostDigits, '0') + '-' +
        QByteArray::number(pid) + '-' + SecureRandomBytes(kRandomDigits / 2).toHex();
}

QByteArray NewTempFileName()
{
    return TempFileName(ThisHost(), QCoreApplication::applicationPid());
}

std::optional<TempFileWriter> WriterOfTempFile(QByteArrayView name)
{
    if (!name.startsWith(kPrefix))
        return std::nullopt;
    // A negative pid would bring a dash of its own and make four parts.
    const QList<QByteArray> parts = name.sliced(kPrefix.size()).toByteArray().split('-');
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray& host = parts[0];
    const QByteArray& pid = parts[1];
    const QByteArray& random = parts[2];
    if (host.size() != kHostDigits || !AllHex(host) || pid.isEmpty() || pid.size() > kMostPidDigits ||
        !AllDecimal(pid) || random.size() != kRandomDigits || !AllHex(random))
        return std::nullopt;
    // A 19-digit pid beyond the 64-bit range converts to 0, which ProcessEnded never reports as
    // ended, so only the age counts.
    return TempFileWriter{host.toUInt(nullptr, 16), pid.toLongLong()};
}

void RemoveStaleTempFiles(const QString& folder)
{
    const QDir dir(folder);
    const std::uint32_t thisHost = ThisHost();
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
    const QStringList names = dir.entryList({QString::fromLatin1(kPrefix) + u'*'},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const std::optional<TempFileWriter> writer = WriterOfTempFile(QFile::encodeName(name));
        if (!writer)
            continue;
        const QString path = dir.filePath(name);
        // A process id means something only on the host that gave it out; files from other hosts
        // wait for their age.
        const bool gone = (writer->host == thisHost && ProcessEnded(writer->pid)) ||
            QFileInfo(path).lastModified() < dayAgo;
        if (gone)
            (void)QFile::remove(path);
    }
}

}  // namespace zh
