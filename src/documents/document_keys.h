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

struct StoredDocumentText {
    DocumentText text;
    // The sealed format: the note that the document was saved under another name.
    std::optional<QString> note;
};

// The text of a stored document read from `path`. Throws DamagedDocumentError
// (SealedDocumentDamagedMessage) in a sealed folder when the bytes do not check.
StoredDocumentText ReadStoredDocument(QByteArrayView stored, const DocumentKeys& keys, const QString& path);

// The bytes to store for `text` at `path` (a sealed document is saved under
// its file name). Throws FileError when the run may not sign (a reader).
QByteArray StoredDocumentBytes(const DocumentText& text, const DocumentKeys& keys, const QString& path);

// The bytes of an empty document: 0 bytes in the format of lines, a sealed
// empty text in the sealed format.
QByteArray EmptyDocumentBytes(const DocumentKeys& keys, const QString& path);

}  // namespace zh
