#pragma once
// Documents as the main window finds them, without the window: the name a
// document is looked up by, where it is found, what an entry lists, and the
// name an import gives its document.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zh::cli {

// The name with ".vl" added when it has no extension: giro -> giro.vl.
QString DocumentFileName(const QString& name);

// Looked up as the window shows a document: the data directory first, then
// the name itself as a path (absolute, or relative to the working folder).
// Only a file counts, not a folder. Nothing when neither exists.
std::optional<QString> FindDocument(const QString& dataDir, const QString& name);

// The file names the window opens for an entry's `file`: one for a plain
// name, or one for every match of a pattern with "*" in the data directory
// (".vl" appended to a pattern without it). Each is the tab's caption + ".vl".
QStringList DocumentsOfEntry(const QString& dataDir, const QString& file);

// The import's default name: the source's file name without its folder, its
// extension (from the last dot on) replaced by ".vl": bank.txt -> bank.vl,
// notes -> notes.vl.
QString ImportDocumentName(const QString& sourcePath);

// A name given for an import: ".vl" appended unless it ends in ".vl".
// Nothing for a name that is empty, "." or ".." or holds a folder separator:
// the document always lies directly in the data directory.
std::optional<QString> ChosenDocumentName(const QString& name);

}  // namespace zh::cli
