#include "documents/document_backups.h"

#include "documents/edit_lock.h"
#include "platform/exclusive_lock.h"
#include "platform/read_back.h"
#include "platform/read_file.h"

#include <QFile>

namespace zh {

void ReplaceDocument(const QString& path, const QByteArray& bytes, const BackupPolicy& policy)
{
    ReplaceKeepingBackup(path, bytes, kDocumentReadLimit, policy);
}

bool DeleteDocumentKeepingBackup(const QString& path, const BackupPolicy& policy)
{
    const ExclusiveLock lock(FolderLockPath(path), kShortLockWait, path);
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
    const QString target = RestoreTargetOf(backup);
    const ExclusiveLock lock(FolderLockPath(target), kShortLockWait, target);
    lock.verifyHeld(target);
    const QByteArray restored = RestoreBackup(backup, readLimit, policy);
    lock.verifyHeld(target);
    VerifyWrittenBytes(target, restored, readLimit);
}

}  // namespace zh
