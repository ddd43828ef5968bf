#pragma once
// What writers that were killed leave behind, removed at the start of either
// program: stale temporary files in the program folder, the data folder and
// their backup folders, and sync engines' copies of editing locks whose
// holders have provably ended.

#include <QString>

namespace zh {

void RemoveLeftovers(const QString& programFolder, const QString& dataDir);

}  // namespace zh
