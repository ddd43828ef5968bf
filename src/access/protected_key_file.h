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

// The first byte of a protected file. A plain key file starts with a filler
// byte, which is never 255.
inline constexpr unsigned char kProtectedMarker = 0xFF;

using Slot = std::array<unsigned char, kSlotSize>;

struct ProtectedKeyFile {
    KeyDerivationCost cost;
    std::array<unsigned char, kSaltSize> salt{};
    std::array<Slot, kProtectedSlotCount> sealed{};  // the slots: read, author, administrator
};

bool StartsAsProtectedKeyFile(QByteArrayView bytes);

// The file's structure, or nothing when it is damaged: a wrong magic or
// version, a size other than the format's, a header checksum that does not
// match, or a cost outside kMinimum…/kMaximumKeyDerivationCost. A damaged salt
// or slot is not found here: it fails to open, as a wrong password does.
std::optional<ProtectedKeyFile> ParseProtectedKeyFile(QByteArrayView bytes);
QByteArray SerializeProtectedKeyFile(const ProtectedKeyFile& file);

// A fresh salt, the given cost, and no slot sealed yet.
ProtectedKeyFile NewProtectedKeyFile(KeyDerivationCost cost);

// The key a password gives for this file's salt and cost, in locked memory.
// Throws KeyFileError naming keyFilePath when the derivation fails (too
// little memory).
SecureBuffer DeriveSlotKey(QByteArrayView password, const ProtectedKeyFile& file, const QString& keyFilePath);

// The key sequence sealed in slot 1 to 3, or nothing when the key does not
// open it (a wrong password, or a damaged salt or slot).
std::optional<QByteArray> OpenSlot(const ProtectedKeyFile& file, int slot, const SecureBuffer& key);
// Seals the key sequence (at most 255 bytes) into slot 1 to 3.
void SealSlot(ProtectedKeyFile& file, int slot, const SecureBuffer& key, QByteArrayView keySequence);

// Seals the key sequence for the three passwords. An empty password keeps
// its slot of `kept` (whose salt and cost then stay); with all three given,
// or nothing kept, the file gets a fresh salt and the default cost.
ProtectedKeyFile SealKeySequence(QByteArrayView keySequence, const Tpass& pass,
                                 const std::optional<ProtectedKeyFile>& kept, const QString& keyFilePath,
                                 KeyDerivationCost cost = kDefaultKeyDerivationCost);

}  // namespace zh
