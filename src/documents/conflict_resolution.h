#pragma once
// Resolving a sync engine's conflict copy (documents/conflict_copies.h): one
// of the two versions stays under the original's name, the other goes to the
// Sicherung folder as a backup of the original, from where it can be restored.

#include "platform/backups.h"

#include <QString>

namespace zh {

enum class KeptVersion {
    Original,  // the copy becomes a backup
    Copy,      // the copy's bytes replace the original, which becomes a backup
};

enum class ResolveOutcome {
    Resolved,
    ChangedOnDisk,  // the original or the copy changed while resolving: nothing lost, the copy stays
};

// The original's path for the conflict copy at `copyPath`; empty when the
// name is no conflict copy.
QString OriginalOfConflictCopy(const QString& copyPath);

// Keeps one version and backs up the other (BackupPolicy), then removes the
// copy. Under the short lock of the folder, as every writer of it; the copy
// is removed only while it still holds what was kept or backed up. Throws
// FileError (a backup or write that fails leaves both files as they were).
ResolveOutcome ResolveConflictCopy(const QString& copyPath, KeptVersion keep, const BackupPolicy& policy);

// The outcomes in one wording for the window and the command line; `original`
// as the caller shows it (a path or a file name).
// "<original> hält jetzt die Fassung der Konfliktkopie; die andere liegt als
// Sicherung im Ordner "Sicherung"" (no full stop: callers may add a hint).
QString ConflictResolvedMessage(const QString& original, KeptVersion kept);
// "<original> oder die Konfliktkopie wurde inzwischen anderswo geändert; nichts wurde geändert"
QString ConflictChangedMeanwhileMessage(const QString& original);

}  // namespace zh
