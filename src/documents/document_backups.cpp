#include "documents/document_backups.h"

#include "platform/read_file.h"

namespace zh {

void ReplaceDocument(const QString& path, const QByteArray& bytes, const BackupPolicy& policy)
{
    ReplaceKeepingBackup(path, bytes, kDocumentReadLimit, policy);
}

BackupOnce CatalogueBackupSession(const QString& catalogueFile, const BackupPolicy& policy)
{
    return BackupOnce(catalogueFile, kCatalogueReadLimit, policy);
}

std::optional<QString> RefuseWhileLocked(const QString& path)
{
    // The editing locks are not there yet: nothing is locked.
    (void)path;
    return std::nullopt;
}

}  // namespace zh
