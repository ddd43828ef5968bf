#pragma once
// The protected key file: the key sequence stored only sealed, once for each
// of the three passwords. A key derived from a password with Argon2id opens
// an XChaCha20-Poly1305 sealing of the key sequence; nothing else in the
// file is secret. docs/key-file.md lays out every byte.
//
// Parsing and serializing work on bytes; reading and writing the file is the
// key file's own business (key_file.h).

#include "access/secure_memory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace zh {

struct Tpass;

// The Argon2id cost: passes over the memory, and the memory in KiB.
struct KeyDerivationCost {
    std::uint32_t passes = 0;
    std::uint32_t memoryKiB = 0;
    friend bool operator==(const KeyDerivationCost&, const KeyDerivationCost&) = default;
};

// The least the library accepts; used by test fixtures and the fuzz target.
inline constexpr KeyDerivationCost kMinimumKeyDerivationCost{1, 8};
// What every new protected file gets (bench/access measures it).
inline constexpr KeyDerivationCost kDefaultKeyDerivationCost{3, 128 * 1024};
// A file asking for more counts as damaged, so that no file can make a login
// take minutes or more memory than a desktop has.
inline constexpr KeyDerivationCost kMaximumKeyDerivationCost{10, 1024 * 1024};

inline constexpr int kProtectedSlotCount = 3;
inline constexpr int kSaltSize = 16;
inline constexpr int kSlotNonceSize = 24;
// A slot seals its length byte and the key sequence padded to 255 bytes, so
// that the file does not tell the key sequence's length.
inline constexpr int kSlotPlainSize = 256;
inline constexpr int kSlotTagSize = 16;
inline constexpr int kSlotSize = kSlotNonceSize + kSlotPlainSize + kSlotTagSize;
inline constexpr int kProtectedHeaderSize = 34;  // up to and with the header checksum
inline constexpr int kProtectedKeyFileSize =
    kProtectedHeaderSize + kSaltSize + kProtectedSlotCount * kSlotSize;

// Version 2 adds the documents' format and the author's signing key: the
// header carries the format (1 or 2) and the signing public key, and each
// slot seals the signing seed beside the key sequence (zeros in the read
// slot, which can check signatures but never make one).
inline constexpr int kSigningKeySize = 32;  // an Ed25519 seed, and a public key
inline constexpr int kSlotPlainSizeV2 = kSlotPlainSize + kSigningKeySize;
inline constexpr int kSlotSizeV2 = kSlotNonceSize + kSlotPlainSizeV2 + kSlotTagSize;
inline constexpr int kProtectedHeaderSizeV2 = 18 + 1 + kSigningKeySize + 16;
inline constexpr int kProtectedKeyFileSizeV2 =
    kProtectedHeaderSizeV2 + kSaltSize + kProtectedSlotCount * kSlotSizeV2;

// The first byte of a protected file. A plain key file starts with a filler
// byte, which is never 255.
inline constexpr unsigned char kProtectedMarker = 0xFF;

// Room for a slot of either version; version 1 uses the first kSlotSize bytes.
using Slot = std::array<unsigned char, kSlotSizeV2>;

struct ProtectedKeyFile {
    int version = 1;
    // Version 2 only: the format new documents are written in (1 or 2), and
    // the public key that every document of format 2 is signed for.
    int documentFormat = 1;
    std::array<unsigned char, kSigningKeySize> signingPublicKey{};
    KeyDerivationCost cost;
    std::array<unsigned char, kSaltSize> salt{};
    std::array<Slot, kProtectedSlotCount> sealed{};  // the slots: read, author, administrator
};

bool StartsAsProtectedKeyFile(QByteArrayView bytes);

int SlotSizeOf(const ProtectedKeyFile& file);

// The file's structure, or nothing when it is damaged: a wrong magic or
// version, a size other than the format's, a header checksum that does not
// match, or a cost outside kMinimum…/kMaximumKeyDerivationCost. A damaged salt
// or slot is not found here: it fails to open, as a wrong password does.
std::optional<ProtectedKeyFile> ParseProtectedKeyFile(QByteArrayView bytes);
QByteArray SerializeProtectedKeyFile(const ProtectedKeyFile& file);

// What version 2 adds, as a login with the author's or the administrator's
// password opens it: the documents' format and the signing seed.
struct DocumentSigning {
    int documentFormat = 2;
    QByteArray signingSeed;  // kSigningKeySize bytes; the holder wipes it
};

// A fresh salt, the given cost, and no slot sealed yet; version 2 with the
// signing seed's public key where `signing` is given.
ProtectedKeyFile NewProtectedKeyFile(KeyDerivationCost cost,
                                     const std::optional<DocumentSigning>& signing = {});

// The key a password gives for this file's salt and cost, in locked memory.
// Throws KeyFileError naming keyFilePath when the derivation fails (too
// little memory).
SecureBuffer DeriveSlotKey(QByteArrayView password, const ProtectedKeyFile& file, const QString& keyFilePath);

struct OpenedSlot {
    QByteArray keySequence;
    QByteArray signingSeed;  // version 2, author and administrator slots; empty otherwise
};

// What slot 1 to 3 seals, or nothing when the key does not open it (a wrong
// password, or a damaged salt or slot, or a signing seed that does not belong
// to the header's public key). The caller wipes both.
std::optional<OpenedSlot> OpenSlotContents(const ProtectedKeyFile& file, int slot, const SecureBuffer& key);
// Its key sequence alone.
std::optional<QByteArray> OpenSlot(const ProtectedKeyFile& file, int slot, const SecureBuffer& key);
// Seals the key sequence (at most 255 bytes) into slot 1 to 3; in version 2
// the author and administrator slots also the signing seed, which must then
// be given (std::invalid_argument otherwise) and belong to the public key.
void SealSlot(ProtectedKeyFile& file, int slot, const SecureBuffer& key, QByteArrayView keySequence,
              QByteArrayView signingSeed = {});

// Seals the key sequence for the three passwords. An empty password keeps
// its slot of `kept` (whose salt, cost, version and signing key then stay);
// with all three given, or nothing kept, the file gets a fresh salt and the
// default cost. With `signing` the file is of version 2 and its author and
// administrator slots seal the signing seed; a kept file of version 2 needs it.
ProtectedKeyFile SealKeySequence(QByteArrayView keySequence, const Tpass& pass,
                                 const std::optional<ProtectedKeyFile>& kept, const QString& keyFilePath,
                                 KeyDerivationCost cost = kDefaultKeyDerivationCost,
                                 const std::optional<DocumentSigning>& signing = {});

}  // namespace zh
