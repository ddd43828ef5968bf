#pragma once
// Documents that the catalogue editor and the main window make in the data
// directory: the names they get, the import of a plain text file, and new
// empty documents. None of these ever replaces an existing document.

#include "crypto/document.h"
#include "documents/document_keys.h"

#include <QByteArray>
#include <QByteArrayView>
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

// Why a document name cannot be imported to, or nothing: FileNameProblem, or
// a character that Windows-1252, and so the catalogue, cannot hold.
std::optional<QString> ImportNameProblem(const QString& name);

// "Datei <path> existiert schon", the path with the platform's separators.
QString ExistsAlreadyMessage(const QString& path);

// How the bytes of a plain text file are read.
enum class PlainTextEncoding {
    Windows1252,
    Utf8
};

// Writes the new document `path` atomically. A name that is taken, also by a
// file made meanwhile, is never replaced: FileExistsError with the text of
// ExistsAlreadyMessage. Other failures throw FileError.
void WriteNewDocument(const QString& path, const QByteArray& bytes);

// The document lines of a plain text file's bytes, by one rule for every
// import: the text ends at the first zero byte, and lines end at CR LF, CR or
// LF. Windows-1252 bytes are taken as they are; UTF-8 drops a byte order mark
// and is stored as Windows-1252. Throws FileError naming `path` when UTF-8
// bytes are not valid UTF-8 or hold a character that Windows-1252 lacks.
DocumentText PlainTextLines(QByteArrayView bytes, PlainTextEncoding encoding, const QString& path);

// Whether the text of the bytes (up to the first zero byte) is valid UTF-8.
bool IsUtf8Text(QByteArrayView bytes);
// "Die Datei <path> ist kein UTF-8-Text", the path with the platform's separators.
QString NotUtf8Message(const QString& path);

// The first line that reads differently as UTF-8 and as Windows-1252, as
// each encoding reads it.
struct EncodingDifference {
    qsizetype line = 0;  // 1-based
    QString asUtf8;
    QString asWindows1252;
};
// Nothing when the bytes can only be Windows-1252: ASCII only (both read
// alike) or not valid UTF-8. Otherwise the encoding cannot be told from the
// bytes and the first differing line is returned.
std::optional<EncodingDifference> EncodingAmbiguity(QByteArrayView bytes);

// Encrypts the plain text `plain` into the new document `target` with the
// key sequence (WriteNewDocument), and wipes `plain`. Throws FileError.
void EncryptPlainFile(DocumentText& plain, const QString& target, QByteArrayView keySequence);
// The same in the folder's format (documents/document_keys.h).
void EncryptPlainFile(DocumentText& plain, const QString& target, const DocumentKeys& keys);

}  // namespace zh
