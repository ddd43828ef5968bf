/*
 * Replaces, deletes and restores files of the data folder in step with their backups. Both
 * restores run through one helper, which takes the folder's lock, compares the file with a stamp
 * if it was given one, restores, and reads the result back. The delete takes that lock itself,
 * while the plain replace leaves the whole job to ReplaceKeepingBackup.
 */
#include "documents/document_backups.h"

#include "documents/edit_lock.h"
#include "platform/exclusive_lock.h"
#include "platform/read_back.h"
#include "platform/read_file.h"

#include <QFile>

namespace zh {

namespace {

ReplaceOutcome RestoreUnderFolderLock(const Backup& backup, qint64 readLimit, const BackupPolicy& policy,
                                      const std::optional<DocumentStamp>& expected)
{
    const QString target = RestoreTargetOf(backup);
    const ExclusiveLock lock(FolderLockPath(target), kShortLockWait, target);
    lock.verifyHeld(target);
    // Compared only once the lock is held: a writer that takes the same lock cannot get in between
    // this comparison and the restore. Without a stamp the restore goes ahead whatever the target
    // holds now.
    if (expected) {
        // Something there that cannot be read counts as changed.
        const std::optional<DocumentStamp> now = CurrentStamp(target);
        if (!now || !SameStamp(*now, *expected))
            return ReplaceOutcome::ChangedOnDisk;
    }
    const QByteArray restored = RestoreBackup(backup, readLimit, policy);
    lock.verifyHeld(target);
    VerifyWrittenBytes(target, restored, readLimit);
    return ReplaceOutcome::Replaced;
}

}  // namespace

void ReplaceDocument(const QString& path, const QByteArray& bytes, const BackupPolicy& policy)
{
    ReplaceKeepingBackup(path, bytes, kDocumentReadLimit, policy);
}

bool DeleteDocumentKeepingBackup(const QString& path, const BackupPolicy& policy)
{
    const ExclusiveLock lock(FolderLockPath(path), kShortLockWait, path);
    // The backup must exist before the file goes. It stays pending until keep(), so the early
    // return after a failed remove leaves no new backup of a document that is still there.
    PendingBackup backup = BackupBeforeReplace(path, kDocumentReadLimit, policy);
    if (!QFile::remove(path))
        return false;
    backup.keep();
    return true;
}

BackupOnce CatalogueBackupSession(const QString& catalogueFile, const BackupPolicy& policy)
{
    return BackupOnce(catalogueFile, kCatalogueReadLimit, policy);
}

std::optional<QString> RefuseWhileLocked(const QString& path)
{
    if (const std::optional<EditLockHolder> holder = LiveEditLock(path))
        return EditLockedMessage(path, *holder);
    return std::nullopt;
}

void RestoreDataFileBackup(const Backup& backup, qint64 readLimit, const BackupPolicy& policy)
{
    RestoreUnderFolderLock(backup, readLimit, policy, std::nullopt);
}

ReplaceOutcome RestoreDocumentBackupIfUnchanged(const Backup& backup, const DocumentStamp& expected,
                                                const BackupPolicy& policy)
{
    return RestoreUnderFolderLock(backup, kDocumentReadLimit, policy, expected);
}

}  // namespace zh
