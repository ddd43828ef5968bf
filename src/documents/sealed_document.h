#pragma once
// The sealed document format: the whole text encrypted in one authenticated
// piece (XChaCha20-Poly1305, a fresh random nonce at every write) under a key
// derived from the key sequence, the file name it was saved under inside the
// authenticated bytes, and an Ed25519 signature of the author over everything
// before it. Whoever holds only the key sequence (a reader) can decrypt and
// check, but cannot write a document that checks. docs/document-format.md
// lays out every byte.

#include "crypto/document_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zh {

inline constexpr int kSealedMarker = 0xFF;  // outside Base64 and CR LF: no document of lines starts so
inline constexpr int kSealedVersion = 2;
inline constexpr int kSealedNonceSize = 24;
inline constexpr int kSealedTagSize = 16;
inline constexpr int kSealedSignatureSize = 64;
inline constexpr int kSigningSeedSize = 32;
inline constexpr int kSigningPublicKeySize = 32;
inline constexpr int kSealedDocumentKeySize = 32;
// The name is a file name; more than this is no name the program writes.
inline constexpr int kSealedMaxNameBytes = 1024;
// The bytes of a sealed document beside its text: header with an empty
// name, tag and signature.
inline constexpr int kSealedHeaderSize = 1 + 5 + 1 + kSealedNonceSize + 2;
inline constexpr int kSealedOverhead = kSealedHeaderSize + kSealedTagSize + kSealedSignatureSize;

// Whether the bytes start as a sealed document (marker and magic), whatever follows.
bool StartsAsSealedDocument(QByteArrayView bytes);

// The document key: BLAKE2b of the key sequence with a personalisation of its
// own, then a subkey of that (crypto_kdf) with a context of its own. Never the
// key sequence itself, never the key of the document format of lines.
QByteArray SealedDocumentKey(QByteArrayView keySequence);

// The public key that belongs to a signing seed.
QByteArray SigningPublicKeyOf(QByteArrayView signingSeed);
// A new random signing seed.
QByteArray NewSigningSeed();

// The bytes of a sealed document holding `text` (its lines joined by CR LF,
// with a final CR LF where it ends with a line break), saved under the file
// name `savedName` (without its folder), signed with the seed.
QByteArray SealDocument(const DocumentText& text, const QString& savedName, QByteArrayView keySequence,
                        QByteArrayView signingSeed);

struct OpenedSealedDocument {
    DocumentText text;  // split at CR LF only: every other byte stays in its line
    QString savedName;  // the file name it was saved under
};

// The text, when the bytes are a sealed document whose signature checks with
// the public key and whose encryption opens with the key sequence; nothing
// when any byte was changed, cut off or added.
std::optional<OpenedSealedDocument> OpenSealedDocument(QByteArrayView bytes, QByteArrayView keySequence,
                                                       QByteArrayView signingPublicKey);

// "Das Dokument <path> ist beschädigt oder wurde verändert"
QString SealedDocumentDamagedMessage(const QString& path);
// The note beside a document whose stored name is not its file name (renamed
// or swapped by hand); nothing when they agree.
std::optional<QString> SavedUnderOtherNameNote(const QString& path, const QString& savedName);

}  // namespace zh
