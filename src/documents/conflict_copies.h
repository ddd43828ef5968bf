#pragma once
// Conflict copies that file-sync engines make when two machines changed one
// file: the losing version is kept beside the original under a new name. Such
// a copy is never listed as an ordinary document but shown marked beside its
// original, since it may hold the only copy of a version. The name forms:
//
//   engine              copy of NAME.EXT
//   Syncthing           NAME.sync-conflict-YYYYMMDD-HHMMSS-<device>.EXT
//                       (.EXT alone, a name with a leading dot: .sync-conflict-…-<device>.EXT)
//   Nextcloud/ownCloud  NAME (conflicted copy YYYY-MM-DD HHMMSS).EXT
//   ownCloud, older     NAME_conflict-YYYYMMDD-HHMMSS.EXT
//   Dropbox             NAME (<user or device>'s conflicted copy YYYY-MM-DD).EXT
//                       NAME (<user or device>'s conflicted copy YYYY-MM-DD (2)).EXT
//
// Temporary files that these engines write while a file arrives, and
// conflict copies of this program's own lock, temporary and backup files,
// are never listed at all.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace zh {

class FolderEntries;

struct ConflictCopy {
    QString original;  // the file name the copy was made of: giro.vl
    QDate date;        // when the engine made it, as its name says
};

// The conflict copy that a file name is, by the forms above; nothing for any other name.
std::optional<ConflictCopy> ParseConflictCopy(const QString& fileName);

// "Konfliktkopie vom 16.12.2026": how tabs, tree and search mark a copy.
QString ConflictCopyMark(const ConflictCopy& copy);

// A file name as tree and search show it: a conflict copy followed by its
// mark in parentheses, "giro.sync-conflict-….vl (Konfliktkopie vom 16.12.2026)";
// any other name as it is.
QString MarkedFileName(const QString& fileName);

// "<name> ist eine Konfliktkopie: sie wird nur gezeigt, nicht geändert, bis sie
// aufgelöst ist": the refusal of any change to a copy.
QString ConflictCopyReadOnlyMessage(const QString& fileName);

// Whether a name in the data folder is never shown: this program's own files
// (IsAuxiliaryFileName), a sync engine's temporary file, or a conflict copy
// of either.
bool IsNeverListed(const QString& fileName);

// The conflict copies in `folder` (those ever listed), by the file name of
// their original, each list sorted. One pass over the folder for all documents.
QHash<QString, QStringList> ConflictCopiesByOriginal(const QString& folder, FolderEntries* entries = nullptr);

// Removes the sync engines' conflict copies of editing-lock files in `folder`
// whose holder is provably gone (EditLockFileHolderGone); any other stays.
// Failures are ignored: the copy is tried again at the next start.
void RemoveEndedLockConflictCopies(const QString& folder);

// The heading under which tree and the window's status line name the copies below.
inline const QString kUnlistedConflictCopiesCaption = QStringLiteral("Konfliktkopien");

// The conflict copies in `folder` that matter to the user (of documents and
// of the catalogue `catalogueName`) and are not among `listed`, the file
// names that the catalogue's entries list: shown apart, since hiding them
// would hide the only copy of a version.
QStringList UnlistedConflictCopies(const QString& folder, const QString& catalogueName,
                                   const QStringList& listed);

}  // namespace zh
