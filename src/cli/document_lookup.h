#pragma once
// Documents as the main window finds them, without the window: the name a
// document is looked up by, what an entry lists, and the name an import is given.

#include "documents/edit_lock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zh::cli {

// The name with ".vl" added when it has no extension: giro -> giro.vl.
QString DocumentFileName(const QString& name);

// The file names the window opens for an entry's `file`: one for a plain
// name, or one for every match of a pattern with "*" in the data directory
// (".vl" appended to a pattern without it). Each is the tab's caption + ".vl".
QStringList DocumentsOfEntry(const QString& dataDir, const QString& file);

// A name given for an import: ".vl" appended unless it ends in ".vl".
// Nothing for a name that is empty, "." or ".." or holds a folder separator:
// the document always lies directly in the data directory.
std::optional<QString> ChosenDocumentName(const QString& name);

// The document that NAME of import and write names (ChosenDocumentName),
// refused by the window's rule for document names (ImportNameProblem) as
// well. Throws CliError.
QString NamedDocument(const QString& name);
// The same rule for a name the document gets from its source file.
QString CheckedDocumentName(const QString& name);

// The document's editing lock, held by a command while it replaces the file so
// that no window starts editing it meanwhile. Throws CliError
// (EditLockedMessage) while another holds it.
EditLock HoldEditLock(const QString& documentPath);

}  // namespace zh::cli
