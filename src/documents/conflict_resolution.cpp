/*
 * Settles a conflict copy by keeping either its bytes or those of the original, while the version
 * not kept goes into a backup. The copy is read once with its stamp, and it is deleted only while
 * the file still matches that stamp, so a version that arrived later is not lost.
 */
#include "documents/conflict_resolution.h"

#include "documents/checked_replace.h"
#include "documents/conflict_copies.h"
#include "documents/document_stamp.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zh {

namespace {

// Having no current stamp counts as changed, so the caller does not delete.
bool StillAsRead(const QString& path, const DocumentStamp& read)
{
    const std::optional<DocumentStamp> now = CurrentStamp(path);
    return now && SameStamp(*now, read);
}

void RemoveCopy(const QString& copyPath)
{
    QFile copy(copyPath);
    if (!copy.remove())
        throw FileError(QStringLiteral("Die Konfliktkopie %1 kann nicht gelöscht werden: %2")
                            .arg(QDir::toNativeSeparators(copyPath), copy.errorString()),
                        0);
}

}  // namespace

QString OriginalOfConflictCopy(const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    const std::optional<ConflictCopy> parsed = ParseConflictCopy(copy.fileName());
    return parsed ? copy.dir().filePath(parsed->original) : QString();
}

ResolveOutcome ResolveConflictCopy(const QString& copyPath, KeptVersion keep, const BackupPolicy& settings)
{
    // The version not kept is always backed up, also where saves keep no backups.
    BackupPolicy policy = settings;
    policy.kept = std::max(policy.kept, 1);
    const QString original = OriginalOfConflictCopy(copyPath);
    const StampedBytes copy = ReadStampedFile(copyPath);
    if (keep == KeptVersion::Copy) {
        // The checked replace keeps the original as a backup; a version
        // written meanwhile is never replaced.
        const std::optional<DocumentStamp> current = CurrentStamp(original);
        if (!current)
            return ResolveOutcome::ChangedOnDisk;
        // ReplaceIfUnchanged takes the folder lock itself and compares the stamp again under it,
        // so this branch takes no lock of its own.
        if (ReplaceIfUnchanged(original, *current, copy.bytes, policy).outcome != ReplaceOutcome::Replaced)
            return ResolveOutcome::ChangedOnDisk;
        // Its bytes are the original's now; a copy changed meanwhile stays.
        if (StillAsRead(copyPath, copy.stamp))
            RemoveCopy(copyPath);
        return ResolveOutcome::Resolved;
    }
    // The copy was read before the lock was taken, so its stamp is compared again under it before
    // anything is backed up or deleted.
    const ExclusiveLock lock(FolderLockPath(original), kShortLockWait, original);
    if (!StillAsRead(copyPath, copy.stamp))
        return ResolveOutcome::ChangedOnDisk;
    // The copy's bytes are filed as a backup of the original's name, and before the deletion,
    // since the copy may be their only place.
    PendingBackup backup = BackupBytesBeforeReplace(original, copy.bytes, policy);
    RemoveCopy(copyPath);  // when it throws, the backup goes again and the copy stays
    backup.keep();
    return ResolveOutcome::Resolved;
}

QString ConflictResolvedMessage(const QString& original, KeptVersion kept)
{
    // One arg call fills all three places in a single pass, so a file name containing "%2" is not
    // itself substituted.
    return QStringLiteral("%1 hält jetzt die Fassung %2; die andere liegt als Sicherung im Ordner \"%3\"")
        .arg(original,
             kept == KeptVersion::Copy ? QStringLiteral("der Konfliktkopie")
                                       : QStringLiteral("des Originals"),
             kBackupFolderName);
}

QString ConflictChangedMeanwhileMessage(const QString& original)
{
    return QStringLiteral(
               "%1 oder die Konfliktkopie wurde inzwischen anderswo geändert; nichts wurde geändert")
        .arg(original);
}

}  // namespace zh
