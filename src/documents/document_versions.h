#pragma once
// The earlier versions of documents that Sicherung keeps (platform/backups.h),
// as the window lists them: those of one document, and those of documents
// whose file is gone. Restoring one is RestoreDataFileBackup's
// (documents/document_backups.h).

#include "documents/document_stamp.h"
#include "platform/backups.h"

#include <QString>

#include <vector>

namespace zh {

struct StoredVersion {
    Backup backup;
    qint64 size = 0;  // of the stored (encrypted) bytes
};

// The backups of the document at `documentPath`, newest first. Throws
// FileError when its Sicherung folder is there but cannot be read.
std::vector<StoredVersion> EarlierVersionsOf(const QString& documentPath);

// Whether the file that `backup` was taken of is gone (deleted): restoring
// it writes the file anew.
bool IsBackupOfDeletedFile(const Backup& backup);

// The backups of documents (".vl") in the data folder's Sicherung whose file
// is gone: by document name, each one's newest first. Throws FileError as
// EarlierVersionsOf.
std::vector<StoredVersion> DeletedDocumentVersions(const QString& dataDir);

// Removes every backup of the deleted document `original` from the data
// folder's Sicherung for good, under the short lock of the data folder.
// Throws FileError when one cannot be removed, or when the document is there
// again (then none is removed).
void RemoveDeletedDocumentVersions(const QString& dataDir, const QString& original);

}  // namespace zh
