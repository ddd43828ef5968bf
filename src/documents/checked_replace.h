#pragma once
// Replacing a document only when it is still the version the writer read.

#include "documents/document_stamp.h"
#include "platform/backups.h"

#include <QByteArray>
#include <QString>

namespace zh {

enum class ReplaceOutcome {
    Replaced,
    ChangedOnDisk,  // the file is no longer what `expected` saw: nothing was written
};

struct ReplaceResult {
    ReplaceOutcome outcome = ReplaceOutcome::Replaced;
    // Replaced: the stamp of what was written, for the writer to remember as
    // its own; ChangedOnDisk: the stamp of the version found instead.
    DocumentStamp written;
};

// Under the short lock of the document's folder (FolderLockPath), compares
// the file's current stamp with `expected` and only when they are the same
// replaces it atomically (WriteFileAtomically); a stamp of a missing file
// makes a new file and never replaces one (CreateFileAtomically). Throws
// FileError as those writers do, FileReadError when the current file cannot
// be read, and FileError with LockBusyMessage when the lock is held too long.
// A file that is replaced is first kept in its Sicherung folder
// (platform/backups.h); when that fails, nothing is written (FileError).
// After the write the file is read back as another client sees it
// (platform/read_back.h); when it does not hold `bytes`, or the folder's lock
// was taken over meanwhile, FileError says it was not saved (the backup of
// the version before stays).
ReplaceResult ReplaceIfUnchanged(const QString& path, const DocumentStamp& expected, const QByteArray& bytes,
                                 const BackupPolicy& backups = {});

}  // namespace zh
