#pragma once
// "Konfliktkopie auflösen…": the shown conflict copy of a sync engine is
// resolved by the rule the command line's resolve uses too
// (documents/conflict_resolution.h): one version stays under the original's
// name, the other goes to the Sicherung folder as a backup.

namespace zh {

class CommandView;

// Asks which version to keep, then resolves the selected tab's conflict copy
// while holding the original's editing lock, and shows the kept version.
void ResolveShownConflictCopy(CommandView& window);

}  // namespace zh
