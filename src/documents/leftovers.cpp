/*
 * Clears both folders of stale temporary files, then the data folder alone of ended locks'
 * conflict copies.
 */
#include "documents/leftovers.h"

#include "documents/conflict_copies.h"
#include "platform/backups.h"

namespace zh {

void RemoveLeftovers(const QString& programFolder, const QString& dataDir)
{
    RemoveStaleTempFilesWithBackups(programFolder);
    RemoveStaleTempFilesWithBackups(dataDir);
    RemoveEndedLockConflictCopies(dataDir);
}

}  // namespace zh
