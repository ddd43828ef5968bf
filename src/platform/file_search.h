#pragma once
// The directory search for pattern entries of the catalogue.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zh {

// The entries of folders, each folder read once: for matching many patterns
// against one folder, as the search over every catalogue entry does. What
// changes in a folder after it was read is not seen.
class FolderEntries {
public:
    const QStringList& in(const QString& folder);

private:
    QHash<QString, QStringList> read_;
};

// The names of the entries in folder that match pattern, sorted by
// CompareCaptions. Every kind of entry counts: hidden ones, folders, links;
// "." and ".." never do. A folder part in the pattern ("sub/k*.vl") is searched
// below folder, and the names come back without it. Wildcards act only in the
// last part. A folder that does not exist gives no names.
// With `entries`, each folder is read only once.
QStringList FindMatchingFiles(const QString& folder, const QString& pattern,
                              FolderEntries* entries = nullptr);

// Whether a file name matches a pattern as the Windows file search matches it:
//   *  any run of characters;   ?  one character, or none before a "." or the end;
//   *. before the last "." of the name only, so "*.vl" needs the extension .vl;
//   a "." before a wildcard or at the end also matches the end of a name
//   without extension, so "*.*" matches every name and "*." the names without one.
// With regard to case where the file system distinguishes it (not on Windows or macOS).
bool WildcardMatches(QStringView pattern, QStringView name);

}  // namespace zh
