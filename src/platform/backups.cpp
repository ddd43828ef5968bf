#include "platform/backups.h"

#include "platform/file_error.h"
#include "platform/os_error_text.h"
#include "platform/read_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace zh {
namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
constexpr qsizetype kStampLength = 19;  // yyyyMMdd-HHmmss-zzz
const QString kBackupSuffix = QStringLiteral(".bak");
// Copies made within one millisecond by several writers: far more than ever happen.
constexpr int kMostAttempts = 1000;

QString EncodeName(const QString& name)
{
    QString encoded;
    encoded.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'%')
            encoded += QStringLiteral("%25");
        else if (c == u'.')
            encoded += QStringLiteral("%2E");
        else
            encoded += c;
    }
    return encoded;
}

// The name back, or nothing when `encoded` was not made by EncodeName.
std::optional<QString> DecodeName(QStringView encoded)
{
    QString name;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded[i];
        if (c == u'.')
            return std::nullopt;
        if (c != u'%') {
            name += c;
            continue;
        }
        const QStringView escape = encoded.mid(i, 3);
        if (escape == u"%25")
            name += u'%';
        else if (escape.compare(u"%2E", Qt::CaseInsensitive) == 0)
            name += u'.';
        else
            return std::nullopt;
        i += 2;
    }
    return name;
}

bool AllDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

QDateTime Now(const BackupPolicy& policy)
{
    const QDateTime now = policy.clock ? policy.clock() : QDateTime::currentDateTimeUtc();
    // To the millisecond, as the name holds it.
    return QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), QTimeZone::utc());
}

auto OrderOf(const Backup& backup)
{
    return std::make_tuple(backup.time.toMSecsSinceEpoch(), backup.sequence);
}

QString FolderPart(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).dir().path());
}

void MakeFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    if (QDir().mkdir(folder) || QFileInfo(folder).isDir())
        return;
    throw FileError(
        QStringLiteral("Ordner %1 kann nicht erstellt werden").arg(QDir::toNativeSeparators(folder)), 0);
#else
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST)
        return;  // something other than a folder fails in the writing
    const int error = errno;
    throw FileError(QStringLiteral("Ordner %1 kann nicht erstellt werden: %2")
                        .arg(QDir::toNativeSeparators(folder), OsErrorText(error)),
                    error);
#endif
}

// Removes the oldest backups of `original` beyond `kept`, never `spare`. A
// backup that cannot be removed stays: one more copy than asked for loses
// nothing.
void Rotate(const QString& folder, const QString& original, int kept, const QString& spare)
{
    std::vector<Backup> backups = ListBackups(folder, original);
    std::erase_if(backups, [&](const Backup& backup) {
        return !spare.isEmpty() && QFileInfo(backup.path) == QFileInfo(spare);
    });
    const std::size_t surplus = backups.size() > std::size_t(kept) ? backups.size() - std::size_t(kept) : 0;
    for (std::size_t i = 0; i < surplus; ++i)
        QFile::remove(backups[i].path);
}

}  // namespace

QString BackupFolderOf(const QString& path)
{
    return FolderPart(path) + QDir::separator() + kBackupFolderName;
}

QString BackupFileName(const QString& original, const QDateTime& time, int sequence)
{
    QString name = EncodeName(original) + u'~' + time.toUTC().toString(kStampFormat);
    if (sequence > 0)
        name += u'-' + QString::number(sequence);
    return name + kBackupSuffix;
}

std::optional<Backup> ParseBackupPath(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    if (!fileName.endsWith(kBackupSuffix))
        return std::nullopt;
    const QStringView stem = QStringView(fileName).chopped(kBackupSuffix.size());
    const qsizetype tilde = stem.lastIndexOf(u'~');
    if (tilde < 0)
        return std::nullopt;
    const QStringView stamp = stem.mid(tilde + 1);
    if (stamp.size() < kStampLength)
        return std::nullopt;
    int sequence = 0;
    if (stamp.size() > kStampLength) {
        const QStringView count = stamp.mid(kStampLength + 1);
        if (stamp[kStampLength] != u'-' || !AllDigits(count) || count.startsWith(u'0') || count.size() > 6)
            return std::nullopt;
        sequence = count.toInt();
    }
    // Read as UTC from the start: a local reading could fall into a gap of summer time.
    const QDate date = QDate::fromString(stamp.left(8).toString(), QStringLiteral("yyyyMMdd"));
    const QTime clock = QTime::fromString(stamp.mid(9, 10).toString(), QStringLiteral("HHmmss-zzz"));
    const QDateTime time(date, clock, QTimeZone::utc());
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    // Only the name that BackupFileName makes counts, so that each backup has one name.
    const std::optional<QString> original = DecodeName(stem.left(tilde));
    if (!original || original->isEmpty() || *original == u"." || *original == u".." ||
        BackupFileName(*original, time, sequence) != fileName)
        return std::nullopt;
    return Backup{path, *original, time, sequence};
}

std::vector<Backup> ListBackups(const QString& folder, const QString& original)
{
    const QDir dir(folder);
    std::vector<Backup> backups;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        std::optional<Backup> backup = ParseBackupPath(QDir::toNativeSeparators(dir.filePath(name)));
        if (backup && (original.isEmpty() || backup->original == original))
            backups.push_back(std::move(*backup));
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        return std::tuple_cat(std::make_tuple(a.original), OrderOf(a)) <
            std::tuple_cat(std::make_tuple(b.original), OrderOf(b));
    });
    return backups;
}

QString RestoreTargetOf(const Backup& backup)
{
    return FolderPart(FolderPart(backup.path)) + QDir::separator() + backup.original;
}

PendingBackup::PendingBackup(QString path, QString original, int kept)
    : path_(std::move(path))
    , original_(std::move(original))
    , kept_(kept)
{
}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : path_(std::exchange(other.path_, QString()))
    , original_(std::move(other.original_))
    , kept_(other.kept_)
{
}

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept
{
    if (this != &other) {
        PendingBackup dropped(std::move(*this));
        path_ = std::exchange(other.path_, QString());
        original_ = std::move(other.original_);
        kept_ = other.kept_;
    }
    return *this;
}

PendingBackup::~PendingBackup()
{
    if (path_.isEmpty())
        return;
    QFile::remove(path_);
    // The folder goes again when this backup made it: the replace failed, and nothing is left behind.
    QDir().rmdir(FolderPart(path_));
}

void PendingBackup::keep(const QString& spare)
{
    if (path_.isEmpty())
        return;
    const QString folder = FolderPart(path_);
    path_.clear();
    Rotate(folder, original_, kept_, spare);
}

PendingBackup BackupBytesBeforeReplace(const QString& path, const QByteArray& previous,
                                       const BackupPolicy& policy)
{
    if (policy.kept <= 0)
        return {};
    const QString folder = BackupFolderOf(path);
    const QString original = QFileInfo(path).fileName();
    try {
        MakeFolder(folder);
        // Later than every backup there, also when the clock went back.
        QDateTime time = Now(policy);
        int sequence = 0;
        const std::vector<Backup> existing = ListBackups(folder, original);
        if (!existing.empty() && OrderOf(existing.back()) >= std::make_tuple(time.toMSecsSinceEpoch(), 0)) {
            time = existing.back().time;
            sequence = existing.back().sequence + 1;
        }
        for (int attempt = 0;; ++attempt, ++sequence) {
            const QString backupPath = folder + QDir::separator() + BackupFileName(original, time, sequence);
            try {
                CreateFileAtomically(backupPath, previous, FileAccess::OwnerOnly);
                return PendingBackup(backupPath, original, policy.kept);
            } catch (const FileExistsError&) {
                if (attempt + 1 == kMostAttempts)
                    throw;
            }
        }
    } catch (const FileError& error) {
        QDir().rmdir(folder);  // only when empty: made for this backup
        throw FileError(BackupFailedMessage(path, error.text()), error.osError());
    }
}

PendingBackup BackupBeforeReplace(const QString& path, qint64 readLimit, const BackupPolicy& policy)
{
    if (policy.kept <= 0)
        return {};
    QByteArray previous;
    try {
        previous = ReadWholeFile(path, readLimit);
    } catch (const FileReadError& error) {
        // Nothing there, or nothing can be (a file where a folder of the path
        // should be): nothing to keep, and the write reports its own failure.
        if (error.failure() == ReadFailure::Missing || error.osError() == ENOTDIR)
            return {};
        throw;
    }
    return BackupBytesBeforeReplace(path, previous, policy);
}

void ReplaceKeepingBackup(const QString& path, const QByteArray& bytes, qint64 readLimit,
                          const BackupPolicy& policy, FileAccess access, const QString& spare)
{
    PendingBackup backup = BackupBeforeReplace(path, readLimit, policy);
    WriteFileAtomically(path, bytes, access);
    backup.keep(spare);
}

BackupOnce::BackupOnce(QString path, qint64 readLimit, BackupPolicy policy)
    : path_(std::move(path))
    , readLimit_(readLimit)
    , policy_(std::move(policy))
{
}

PendingBackup BackupOnce::take()
{
    return taken_ ? PendingBackup() : BackupBeforeReplace(path_, readLimit_, policy_);
}

void BackupOnce::kept(PendingBackup& backup)
{
    backup.keep();
    taken_ = true;
}

QByteArray RestoreBackup(const Backup& backup, qint64 readLimit, const BackupPolicy& policy, FileAccess access)
{
    QByteArray bytes = ReadWholeFile(backup.path, readLimit);
    ReplaceKeepingBackup(RestoreTargetOf(backup), bytes, readLimit, policy, access, backup.path);
    return bytes;
}

QString BackupFailedMessage(const QString& path, const QString& cause)
{
    return QStringLiteral(
               "Die Sicherung von %1 kann nicht angelegt werden, die Datei bleibt, wie sie ist: %2")
        .arg(QDir::toNativeSeparators(path), cause);
}

}  // namespace zh
