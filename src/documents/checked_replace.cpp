#include "documents/checked_replace.h"

#include "platform/atomic_file.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"
#include "platform/path_status.h"
#include "platform/read_back.h"

namespace zh {
namespace {

// What is there, with the stamp to compare with: a missing file is a stamp
// too, an unreadable one throws.
StampedBytes StampedBeforeReplace(const QString& path)
{
    try {
        return ReadStampedFile(path);
    } catch (const FileReadError& error) {
        if (error.failure() != ReadFailure::Missing)
            throw;
        return {};
    }
}

DocumentStamp StampBeforeReplace(const QString& path)
{
    return StampedBeforeReplace(path).stamp;
}

// The stamp of the bytes just written; under the lock no cooperating writer
// can have changed the file since.
DocumentStamp StampOfWritten(const QString& path, const QByteArray& bytes)
{
    const FileStatus status{bytes.size(), ModificationTimeNs(path).value_or(0)};
    return StampOfBytes(bytes, status);
}

}  // namespace

ReplaceResult ReplaceIfUnchanged(const QString& path, const DocumentStamp& expected, const QByteArray& bytes,
                                 const BackupPolicy& backups)
{
    const ExclusiveLock lock(FolderLockPath(path), kShortLockWait, path);
    const StampedBytes current = StampedBeforeReplace(path);
    if (!SameStamp(current.stamp, expected))
        return {ReplaceOutcome::ChangedOnDisk, current.stamp};
    if (expected.exists) {
        // The very bytes compared are the ones kept.
        PendingBackup backup = BackupBytesBeforeReplace(path, current.bytes, backups);
        WriteFileAtomically(path, bytes, FileAccess::Default, [&] { lock.verifyHeld(path); });
        backup.keep();
    } else {
        try {
            lock.verifyHeld(path);
            CreateFileAtomically(path, bytes);
        } catch (const FileExistsError&) {
            // Made meanwhile by a writer that takes no lock.
            return {ReplaceOutcome::ChangedOnDisk, StampBeforeReplace(path)};
        }
    }
    // A write is saved only when the lock held throughout and the file, as
    // another client reads it, holds these bytes.
    lock.verifyHeld(path);
    VerifyWrittenBytes(path, bytes, kDocumentReadLimit);
    return {ReplaceOutcome::Replaced, StampOfWritten(path, bytes)};
}

}  // namespace zh
