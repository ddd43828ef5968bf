#include "platform/backups.h"

#include "platform/file_error.h"
#include "platform/os_error_text.h"
#include "platform/read_file.h"
#include "platform/short_file_names.h"
#include "platform/temp_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <tuple>
#include <utility>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zh {
namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
constexpr qsizetype kStampLength = 19;  // yyyyMMdd-HHmmss-zzz
const QString kBackupSuffix = QStringLiteral(".bak");
// Beside the backups of a file whose backup names are shortened: its whole name, in UTF-8.
const QString kCompanionSuffix = QStringLiteral(".name");
constexpr qint64 kCompanionReadLimit = 4096;
// What follows the shortened name in a backup's name: "~", the stamp, "-" and
// up to six digits of the sequence, ".bak".
constexpr qsizetype kStampRoom = 1 + kStampLength + 7 + 4;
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

QString Stamp(const QDateTime& time, int sequence)
{
    QString stamp = time.toUTC().toString(kStampFormat);
    if (sequence > 0)
        stamp += u'-' + QString::number(sequence);
    return stamp;
}

// The start of the backup names of a file whose name is too long for them.
QString ShortenedStem(const QString& original)
{
    return ShortenedName(original, kMostFileNameBytes - kStampRoom, EncodeName);
}

QString CompanionPath(const QString& folder, const QString& original)
{
    return folder + QDir::separator() + ShortenedStem(original) + kCompanionSuffix;
}

// The whole name that a shortened backup name `stem` stands for, from its
// companion file; nothing when there is none that matches.
std::optional<QString> NameFromCompanion(const QString& folder, QStringView stem)
{
    if (stem.size() <= kNameHashSuffixLength ||
        !stem.chopped(kNameHashSuffixLength - kNameHashMark.size()).endsWith(kNameHashMark))
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(folder + QDir::separator() + stem.toString() + kCompanionSuffix,
                              kCompanionReadLimit);
    } catch (const FileReadError&) {
        return std::nullopt;
    }
    const QString name = QString::fromUtf8(bytes);
    if (name.isEmpty() || ShortenedStem(name) != stem)
        return std::nullopt;
    return name;
}

#ifndef Q_OS_WIN
// Sicherung and the backups share the data folder's group permissions (never
// the others'), so that everyone of a group that shares the folder can save.
mode_t GroupBitsOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0070 : 0;
}

// Gives the folder the group bits it lacks, when it is this user's: one made
// readable by its owner only is opened up again by its owner's next write.
void OpenUpToGroup(const QString& folder, mode_t groupBits)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & groupBits) != groupBits)
        (void)::chmod(path.constData(), (st.st_mode & 07777) | groupBits);
}

// A backup file's permissions: its owner's, and of the group what both the
// data folder and the copied file grant it.
mode_t BackupMode(const QString& copied, const QString& dataFolder, bool ownerOnly)
{
    if (ownerOnly)
        return 0600;
    struct stat st {};
    if (::stat(QFile::encodeName(copied).constData(), &st) != 0)
        return 0600;
    return 0600 | (st.st_mode & GroupBitsOf(dataFolder) & 0060);
}

void SetMode(const QString& path, mode_t mode)
{
    if (mode == 0600)
        return;  // as made
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fchmod(fd, mode);
        ::close(fd);
    }
}
#endif

// Creates the backup (or companion) file, owner-only first, then with `mode`.
void CreateBackupFile(const QString& path, const QByteArray& bytes, unsigned mode)
{
    CreateFileAtomically(path, bytes, FileAccess::OwnerOnly);
#ifndef Q_OS_WIN
    SetMode(path, mode_t(mode));
#else
    Q_UNUSED(mode);
#endif
}

// Writes the companion file of `original`'s shortened backup names, unless
// one is there. Returns its path when this call made it.
QString MakeCompanion(const QString& folder, const QString& original, unsigned mode)
{
    const QString path = CompanionPath(folder, original);
    try {
        CreateBackupFile(path, original.toUtf8(), mode);
        return path;
    } catch (const FileExistsError&) {
        return QString();
    }
}

void MakeFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    if (QDir().mkdir(folder) || QFileInfo(folder).isDir())
        return;
    throw FileError(
        QStringLiteral("Ordner %1 kann nicht erstellt werden").arg(QDir::toNativeSeparators(folder)), 0);
#else
    const mode_t groupBits = GroupBitsOf(FolderPart(folder));
    if (::mkdir(QFile::encodeName(folder).constData(), 0700 | groupBits) == 0 || errno == EEXIST) {
        // Also what the umask took from a new one; something other than a
        // folder fails in the writing.
        OpenUpToGroup(folder, groupBits);
        return;
    }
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
    const QString tail = u'~' + Stamp(time, sequence) + kBackupSuffix;
    const QString name = EncodeName(original) + tail;
    return FitsFileNameLimit(name) ? name : ShortenedStem(original) + tail;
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
    // Only the name that BackupFileName makes counts, so that each backup has
    // one name; a shortened one finds the whole name in its companion file.
    std::optional<QString> original = DecodeName(stem.left(tilde));
    if (!original)
        original = NameFromCompanion(FolderPart(path), stem.left(tilde));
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

void CheckBackupFolderReadable(const QString& folder)
{
#ifndef Q_OS_WIN
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;  // no folder: no backups
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | X_OK, AT_EACCESS) == 0)
        return;
    const int error = errno;
    throw FileError(QStringLiteral("Ordner %1 kann nicht gelesen werden: %2")
                        .arg(QDir::toNativeSeparators(folder), OsErrorText(error)),
                    error);
#else
    Q_UNUSED(folder);
#endif
}

void RemoveStaleTempFilesWithBackups(const QString& folder)
{
    RemoveStaleTempFiles(folder);
    RemoveStaleTempFiles(BackupFolderOf(QDir(folder).filePath(QStringLiteral("x"))));
}

QString RestoreTargetOf(const Backup& backup)
{
    return FolderPart(FolderPart(backup.path)) + QDir::separator() + backup.original;
}

PendingBackup::PendingBackup(QString path, QString original, int kept, QString companion)
    : path_(std::move(path))
    , original_(std::move(original))
    , kept_(kept)
    , companion_(std::move(companion))
{
}

PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : path_(std::exchange(other.path_, QString()))
    , original_(std::move(other.original_))
    , kept_(other.kept_)
    , companion_(std::exchange(other.companion_, QString()))
{
}

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept
{
    if (this != &other) {
        PendingBackup dropped(std::move(*this));
        path_ = std::exchange(other.path_, QString());
        original_ = std::move(other.original_);
        kept_ = other.kept_;
        companion_ = std::exchange(other.companion_, QString());
    }
    return *this;
}

PendingBackup::~PendingBackup()
{
    if (path_.isEmpty())
        return;
    QFile::remove(path_);
    if (!companion_.isEmpty())
        QFile::remove(companion_);
    // The folder goes again when this backup made it: the replace failed, and nothing is left behind.
    QDir().rmdir(FolderPart(path_));
}

void PendingBackup::keep(const QString& spare)
{
    if (path_.isEmpty())
        return;
    const QString folder = FolderPart(path_);
    path_.clear();
    companion_.clear();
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
#ifdef Q_OS_WIN
        const unsigned mode = 0600;
#else
        const unsigned mode = BackupMode(path, FolderPart(path), policy.ownerOnly);
#endif
        QString companion;
        for (int attempt = 0;; ++attempt, ++sequence) {
            const QString fileName = BackupFileName(original, time, sequence);
            if (companion.isEmpty() && !fileName.startsWith(EncodeName(original) + u'~'))
                companion = MakeCompanion(folder, original, mode);
            const QString backupPath = folder + QDir::separator() + fileName;
            try {
                CreateBackupFile(backupPath, previous, mode);
                return PendingBackup(backupPath, original, policy.kept, companion);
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

void RemoveAllBackupsOf(const QString& folder, const QString& original)
{
    for (const Backup& backup : ListBackups(folder, original)) {
        if (std::remove(QFile::encodeName(backup.path).constData()) != 0) {
            const int error = errno;
            throw FileError(QStringLiteral("Die Sicherung %1 kann nicht entfernt werden: %2")
                                .arg(QDir::toNativeSeparators(backup.path), OsErrorText(error)),
                            error);
        }
    }
    const QString stem = ShortenedStem(original);
    if (NameFromCompanion(folder, stem) == original)
        QFile::remove(CompanionPath(folder, original));
}

QString BackupFailedMessage(const QString& path, const QString& cause)
{
    return QStringLiteral(
               "Die Sicherung von %1 kann nicht angelegt werden, die Datei bleibt, wie sie ist: %2")
        .arg(QDir::toNativeSeparators(path), cause);
}

}  // namespace zh
