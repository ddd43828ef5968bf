#pragma once
// The mark of the key in force: a small file ".zhkey" beside the catalogue
// that tells which key sequence the data folder's documents belong to,
// without giving it away. It holds a check value (keyed BLAKE2b with a
// context of its own, keyed by a hash of the key sequence) and the key file
// that wrote it. A program with another key sequence writes nothing into the
// folder and says which key file to copy. A password change keeps the key
// sequence and so never trips the mark; only a renewal of the key changes it.
// The mark also says in which format the folder's documents are stored (of
// lines, or sealed); a mark of sealed documents has a magic of its own, so
// that a program that knows only documents of lines takes it for damaged and
// writes nothing.

#include "platform/file_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zh {

inline const QString kKeyMarkFileName = QStringLiteral(".zhkey");

// dataDir + ".zhkey"; dataDir ends with the separator.
QString KeyMarkPath(const QString& dataDir);

// The check value of a key sequence: 32 bytes.
QByteArray KeyMarkOf(QByteArrayView keySequence);

struct StoredKeyMark {
    QByteArray mark;          // KeyMarkOf the key sequence in force
    QString keyFile;          // the key file that wrote it, to be copied to other program folders
    bool renewing = false;    // a renewal of the key is under way: nobody writes meanwhile
    int documentFormat = 1;   // 1: documents of lines, 2: sealed documents
};

// The stored mark, or nothing when the folder has none. Throws FileError when
// it cannot be read or is no mark file (KeyMarkDamagedMessage).
std::optional<StoredKeyMark> ReadKeyMark(const QString& dataDir);
// Replaces the mark atomically.
void WriteKeyMark(const QString& dataDir, const StoredKeyMark& mark);
// Makes the mark only where none is (never replaces one); false when one appeared.
bool CreateKeyMark(const QString& dataDir, const StoredKeyMark& mark);

// The refusal of a key sequence that is not the folder's, told apart from
// other failures so that a window can offer a new login.
class KeyMarkMismatchError : public FileError {
public:
    using FileError::FileError;
};

// The one refusal of a key sequence that is not the folder's.
QString KeyMarkMismatchMessage(const QString& keyFile, const QString& dataDir, const QString& markKeyFile);
// The one refusal of a key file made for the other document format than the
// folder's: the folder was converted, and this program folder's key file (or
// this run's login, made before the conversion) is of the old format.
QString KeyMarkFormatMismatchMessage(const QString& keyFile, const QString& dataDir, const StoredKeyMark& mark);
// The refusal to read or write while the key is being renewed.
QString KeyRenewalUnderWayMessage(const QString& dataDir);
// The refusal to mark a folder whose documents do not read with the key.
QString DocumentsOfAnotherKeyMessage(const QString& keyFile, const QString& dataDir, const QString& document);
QString KeyMarkDamagedMessage(const QString& path);

// At the login and when a data folder is opened: throws KeyMarkMismatchError with
// KeyMarkMismatchMessage when the folder's mark is another key sequence's
// (KeyMarkFormatMismatchMessage when it names another document format than
// `documentFormat`), and FileError (KeyRenewalUnderWayMessage) while its key
// is being renewed. A folder without a mark passes.
void CheckKeyMark(const QString& dataDir, QByteArrayView keySequence, int documentFormat, const QString& keyFile);

// Before every write of a document or the catalogue into the data folder:
// refuses another key sequence's or another document format's folder
// (KeyMarkMismatchError) and a renewal under way (FileError).
// A folder without a mark gets one, under the folder's short lock, when
// neither it nor a subfolder holds a document that looks written under
// another key sequence (documents/document_rekey.h: looksLikeAnotherKey; at
// most 64 documents are tested, those directly in the folder first, and the
// first MiB of each); otherwise nothing is written
// (DocumentsOfAnotherKeyMessage). A folder that cannot be marked now
// (no lock, a full disk) is left for the next write. A folder of documents
// of lines is not marked for sealed documents, nor the reverse, when one of
// the documents tested is of the other format.
void RequireKeyMarkForWrite(const QString& dataDir, QByteArrayView keySequence, int documentFormat,
                            const QString& keyFile);

}  // namespace zh
