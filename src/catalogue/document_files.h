#pragma once
// Documents that the catalogue editor and the main window make in the data
// directory: the names they get, the import of a plain text file, and new
// empty documents. None of these ever replaces an existing document.

#include "crypto/document.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zh {

// The import's document name: the source's file name without its folder,
// its extension (from the last dot on) replaced by ".vl", or ".vl" added when
// it has none: bank.txt -> bank.vl, a.b.txt -> a.b.vl, notes -> notes.vl.
QString ImportTargetName(const QString& sourcePath);

// Why a typed name cannot name a file or folder directly in its folder, or
// nothing when it can: a folder separator or "..", which would lead out of
// the folder, and the characters that Windows file names may not hold (which
// would also turn a document name into a wildcard pattern), are refused. An
// empty name is allowed.
std::optional<QString> FileNameProblem(const QString& name);

// "Datei <path> existiert schon", the path with the platform's separators.
QString ExistsAlreadyMessage(const QString& path);

// Whether anything, a dangling link included, occupies the path.
bool PathTaken(const QString& path);

// The plain text of a file to import, as the document's lines in
// Windows-1252. A file that is valid UTF-8 is read as UTF-8 (a byte order
// mark dropped), since that is how text files are written on most systems
// today; any other file is taken as Windows-1252 bytes. Throws FileError when
// the file cannot be read, or when UTF-8 text holds a character that
// Windows-1252 cannot store.
DocumentText ReadPlainTextFile(const QString& path);

// Writes the new document `path` atomically. A name that is taken, also by a
// file made meanwhile, is never replaced: FileExistsError with the text of
// ExistsAlreadyMessage. Other failures throw FileError.
void WriteNewDocument(const QString& path, const QByteArray& bytes);

// Encrypts the plain text file `source` into the new document `target` with
// the key sequence (WriteNewDocument). Throws FileError; the plain text read
// is wiped from memory before returning.
void EncryptPlainFile(const QString& source, const QString& target, const QByteArray& keySequence);

// Creates an empty (0 bytes) new document (WriteNewDocument).
void CreateEmptyDocument(const QString& path);

}  // namespace zh
