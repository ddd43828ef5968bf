#pragma once
// The key file beside the program: the key sequence that every document key
// derives from, and the three passwords. Each value is a length byte and its
// bytes; the values are separated by runs of random filler, and each
// password is masked with a one-byte XOR mask of its own.

#include "access/key_file_values.h"
#include "access/protected_key_file.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace zh {

// Plain: the key file of old, everything readable. Protected: the key
// sequence only sealed, once for each password (protected_key_file.h).
enum class KeyFileFormat {
    Plain,
    Protected
};

// What a key file holds before any password is known: a plain file's key
// sequence and passwords, or a protected file's sealed slots (keySequence
// and pass then stay empty).
struct KeyFileContents {
    QByteArray keySequence;
    Tpass pass;
    std::optional<ProtectedKeyFile> protectedFile;
    // A digest of the bytes read, which tells a later change of the file.
    QByteArray digest;

    KeyFileFormat format() const { return protectedFile ? KeyFileFormat::Protected : KeyFileFormat::Plain; }
    // The documents' format every writer writes: 2 (sealed) only where a
    // protected file of version 2 chose it.
    int documentFormat() const
    {
        return protectedFile && protectedFile->version == 2 ? protectedFile->documentFormat : 1;
    }
    // What sealed documents check against; empty before version 2.
    QByteArrayView signingPublicKey() const
    {
        if (!protectedFile || protectedFile->version != 2)
            return {};
        return QByteArrayView(reinterpret_cast<const char*>(protectedFile->signingPublicKey.data()),
                              kSigningKeySize);
    }
};

// The length of a renewed key sequence.
inline constexpr int kNewKeySequenceLength = 64;
// A new key sequence: 64 random bytes from 1 to 254.
QByteArray NewKeySequence();

// True only when nothing at all is at `path`, not even a link: the one case
// that starts the first start. A folder, FIFO, device or a link to nothing
// occupies the path.
bool KeyFileMissing(const QString& path);

// What lies at `path` where a key file is wanted, when it is no regular file
// (nor a link to one): "Die Schlüsseldatei <path> ist keine gewöhnliche
// Datei", or "… ist eine Verknüpfung, die ins Leere zeigt"; nothing when the
// path is free or holds a file.
std::optional<QString> NoKeyFileThereMessage(const QString& path);

// Reads the whole file (at most kKeyFileReadLimit bytes, platform/read_file.h)
// before returning anything, in either format. Returns nothing when
// KeyFileMissing(path); throws KeyFileError when it cannot be read, is no
// regular file, when a plain file ends before the administrator password
// does, or when a protected file is damaged (ProtectedKeyFileDamagedMessage).
std::optional<KeyFileContents> ReadKeyFile(const QString& path);

// The digest (as in KeyFileContents) of the key file's bytes now; nothing
// when KeyFileMissing(path). Throws KeyFileError as ReadKeyFile does.
std::optional<QByteArray> KeyFileDigest(const QString& path);

// "Die Schlüsseldatei <path> ist beschädigt"
QString ProtectedKeyFileDamagedMessage(const QString& path);

// Whether the key file is a protected one of version 2 (sealed documents).
bool IsKeyFileVersion2(const KeyFileContents& stored);
// Why a key file of sealed documents cannot be written unprotected.
QString SealedKeyFileStaysProtectedMessage(const QString& path);

// The bytes of a plain key file with fresh filler; the values' lengths are
// the caller's to check (at most kMaxKeyFileValueLength).
QByteArray PlainKeyFileBytes(const Tpass& pass, const QByteArray& keySequence);

// Writes a protected key file atomically, readable by the owner only.
void WriteProtectedKeyFile(const QString& path, const ProtectedKeyFile& file);

// Writes `pass` and the key sequence atomically, readable by the owner only.
// With `renew`, the key sequence is a new one of 64 random bytes from 1 to
// 254; otherwise `currentKeySequence`. Returns the key sequence the new file
// holds; the caller takes it into use only after this returns, so a failed
// write leaves the old file and the old key sequence in force. A value longer
// than 255 bytes is refused with KeyFileError before anything is written.
QByteArray WriteKeyFile(const QString& path, const Tpass& pass, const QByteArray& currentKeySequence,
                        bool renew);

}  // namespace zh
