#pragma once
// The documents an entry of the catalogue lists, as the tabs show them:
// its document, or every match of its pattern, each followed by the sync
// engines' conflict copies of it (documents/conflict_copies.h).

#include <QString>
#include <QStringList>

namespace zh {

class FolderEntries;

// The captions of an entry's tabs for the entry's document `file`: one for a
// plain name, or one for each match of a pattern with "*" in the data
// directory (".vl" appended to a pattern that does not hold it anywhere),
// the program's own files left out; the conflict copies of each document
// (documents/conflict_copies.h) right after it. With `entries`, each folder is read only
// once (platform/file_search.h).
QStringList EntryTabCaptions(const QString& dataDir, const QString& file, FolderEntries* entries = nullptr);

}  // namespace zh
