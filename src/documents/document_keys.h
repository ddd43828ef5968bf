#pragma once
// Reading and writing a document in the folder's format: the one place where
// the format of lines and the sealed format part ways, for the window and the
// command line alike. With the format of lines everything is as it always
// was; with the sealed format a reader refuses what does not check (also a
// document of lines, a downgrade, and an empty file, a document cut to
// nothing), and a writer signs.

#include "crypto/document_text.h"
#include "platform/file_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zh {

// The keys of a run and the folder's format, as the key file and the login give them.
struct DocumentKeys {
    QByteArrayView keySequence;
    int format = 1;                   // 1: lines, 2: sealed
    QByteArrayView signingPublicKey;  // the sealed format: every document checks against it
    QByteArrayView signingSeed;       // the sealed format, authors and administrators: what signs

    bool sealed() const { return format == 2; }
};

// A document that does not check in a folder of the sealed format.
class DamagedDocumentError : public FileError {
public:
    using FileError::FileError;
};

// The refusal to read a sealed document with a key file for documents of lines.
QString SealedDocumentNeedsKeyFileMessage(const QString& path);

struct StoredDocumentText {
    DocumentText text;
    // The sealed format: the note that the document was saved under another name.
    std::optional<QString> note;
};

// The text of a stored document read from `path`. Throws DamagedDocumentError
// (SealedDocumentDamagedMessage) in a sealed folder when the bytes do not check,
// and FileError (SealedDocumentNeedsKeyFileMessage) for a sealed document
// read with the keys of documents of lines.
StoredDocumentText ReadStoredDocument(QByteArrayView stored, const DocumentKeys& keys, const QString& path);

// The bytes to store for `text` at `path` (a sealed document is saved under
// its file name). Throws FileError when the run may not sign (a reader).
QByteArray StoredDocumentBytes(const DocumentText& text, const DocumentKeys& keys, const QString& path);

// The bytes of an empty document: 0 bytes in the format of lines, a sealed
// empty text in the sealed format.
QByteArray EmptyDocumentBytes(const DocumentKeys& keys, const QString& path);

// Whether a stored document reads under `keys`, as a renewal of the key or a
// change of format decides which files it carries over: a sealed document
// checks; a document of lines passes the guess of documents/document_rekey.h.
bool StoredDocumentReadable(QByteArrayView stored, const DocumentKeys& keys);

// The stored document carried over from the keys and format of `from` to
// those of `to`, its text unchanged; nothing when it does not read under
// `from` (StoredDocumentReadable). Between documents of lines every line break
// stays byte for byte. A sealed document keeps the name it was saved under;
// one sealed anew is saved under the file name of `documentPath`, which for a
// backup is the document it was taken from.
std::optional<QByteArray> CarriedOverDocumentBytes(QByteArrayView stored, const DocumentKeys& from,
                                                   const DocumentKeys& to, const QString& documentPath);

}  // namespace zh
