#pragma once
// Documents and the catalogue replaced with a backup of what they held
// (platform/backups.h), and the rule a restore must pass.

#include "documents/checked_replace.h"
#include "documents/document_stamp.h"
#include "platform/backups.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zh {

// Replaces the document at `path` with `bytes`, after a backup of the stored
// document in the Sicherung folder beside it. When the backup cannot be
// made, the document is not replaced: FileError (BackupFailedMessage).
void ReplaceDocument(const QString& path, const QByteArray& bytes, const BackupPolicy& policy);

// Deletes the document at `path` after a backup of it, as a save keeps one,
// under the short lock of its folder. False when it could not be removed
// (its new backup goes again). Throws FileError (BackupFailedMessage) when
// the backup cannot be made: the document then stays.
bool DeleteDocumentKeepingBackup(const QString& path, const BackupPolicy& policy);

// The catalogue editor's one backup of the catalogue for each opening.
BackupOnce CatalogueBackupSession(const QString& catalogueFile, const BackupPolicy& policy);

// Why a restore may not replace the document at `path` now, or nothing: it
// is locked for editing by someone (documents/edit_lock.h).
std::optional<QString> RefuseWhileLocked(const QString& path);

// Restores a document or the catalogue from its backup (RestoreBackup) under
// the short lock of its folder, which every writer of the data folder takes,
// and reads the result back (platform/read_back.h): FileError when it does
// not hold the backup's bytes. The restored backup stays in any case.
void RestoreDataFileBackup(const Backup& backup, qint64 readLimit, const BackupPolicy& policy);

// The same for a document, only while it is still what `expected` stamps (a
// stamp of no file for a deleted one), compared under the same lock: the
// window restores over the version it showed, never over one written since.
// ChangedOnDisk: nothing was written.
ReplaceOutcome RestoreDocumentBackupIfUnchanged(const Backup& backup, const DocumentStamp& expected,
                                                const BackupPolicy& policy);

}  // namespace zh
