/*
 * Lists the backups of one document or of all deleted ones, and removes those of a deleted one.
 * Both lists start from ListBackups, which gives a name's copies oldest first, and turn that order
 * round. The folder is checked before it is listed, so that an unreadable one throws.
 */
#include "documents/document_versions.h"

#include "documents/document_names.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace zh {

namespace {

StoredVersion VersionOf(const Backup& backup)
{
    // The size is looked up at listing time; a backup that has vanished by then shows 0.
    return {backup, QFileInfo(backup.path).size()};
}

QString DataFolderBackups(const QString& dataDir)
{
    // BackupFolderOf takes the path of a file, so a placeholder name is put into the data folder;
    // no such file has to exist.
    return BackupFolderOf(QDir(dataDir).filePath(QStringLiteral("x")));
}

}  // namespace

std::vector<StoredVersion> EarlierVersionsOf(const QString& documentPath)
{
    const QString folder = BackupFolderOf(documentPath);
    CheckBackupFolderReadable(folder);
    std::vector<StoredVersion> versions;
    const std::vector<Backup> backups = ListBackups(folder, QFileInfo(documentPath).fileName());
    for (auto it = backups.rbegin(); it != backups.rend(); ++it)
        versions.push_back(VersionOf(*it));
    return versions;
}

bool IsBackupOfDeletedFile(const Backup& backup)
{
    return !QFileInfo::exists(RestoreTargetOf(backup));
}

std::vector<StoredVersion> DeletedDocumentVersions(const QString& dataDir)
{
    const QString folder = DataFolderBackups(dataDir);
    CheckBackupFolderReadable(folder);
    std::vector<StoredVersion> versions;
    for (const Backup& backup : ListBackups(folder)) {
        if (backup.original.endsWith(kDocumentExtension, Qt::CaseInsensitive) &&
            IsBackupOfDeletedFile(backup))
            versions.push_back(VersionOf(backup));
    }
    // ListBackups sorts by name, then oldest first: each name's run turned round.
    for (auto run = versions.begin(); run != versions.end();) {
        // For a1 a2 b1, run stands at a1 and end at b1, and the reversal gives a2 a1 b1. The
        // filter above keeps the order of the list, so the copies of one name stay side by side.
        const auto end = std::find_if(run, versions.end(), [&](const StoredVersion& version) {
            return version.backup.original != run->backup.original;
        });
        std::reverse(run, end);
        run = end;
    }
    return versions;
}

void RemoveDeletedDocumentVersions(const QString& dataDir, const QString& original)
{
    const QString target = QDir(dataDir).filePath(original);
    // Taken before the test, so that no other holder of this lock can write the document between
    // the test and the removal.
    const ExclusiveLock lock(FolderLockPath(target), kShortLockWait, target);
    // Made anew meanwhile: its copies are its earlier versions now.
    if (QFileInfo::exists(target))
        throw FileError(QStringLiteral("Die Datei %1 gibt es wieder; ihre Sicherungen bleiben.")
                            .arg(QDir::toNativeSeparators(target)),
                        0);
    RemoveAllBackupsOf(DataFolderBackups(dataDir), original);
}

}  // namespace zh
