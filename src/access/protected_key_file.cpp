/*
 * Turns the protected key file into bytes and back, and seals and opens its three slots. A
 * password gives a key through Argon2id with the file's salt and cost; that key opens a slot only
 * together with the header, the salt and the slot's number, which go in as associated data.
 * Version, cost, format, public key and salt must therefore be settled before the first slot is
 * sealed, and changing one later shuts the slots already sealed. Parsing needs no password: it
 * checks structure and header checksum.
 */
#include "access/protected_key_file.h"

#include "access/key_file_values.h"

#include <sodium.h>

#include <QDir>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zh {

namespace {

constexpr char kMagic[5] = {'Z', 'H', 'K', 'E', 'Y'};
constexpr int kVersion1ChecksumAt = 18;  // the checksum covers the bytes before it
constexpr int kVersion2ChecksumAt = 18 + 1 + kSigningKeySize;
constexpr int kChecksumSize = 16;
constexpr int kKeySize = 32;

static_assert(kVersion1ChecksumAt + kChecksumSize == kProtectedHeaderSize);
static_assert(kVersion2ChecksumAt + kChecksumSize == kProtectedHeaderSizeV2);
static_assert(kSigningKeySize == crypto_sign_SEEDBYTES && kSigningKeySize == crypto_sign_PUBLICKEYBYTES);

// Where things lie in a file of one version. Version 1 has the checksum at 18, the salt at 34 and
// slots of 296 bytes from 50, 938 bytes in all; version 2 has them at 51, 67 and 83 with slots of
// 328 bytes, 1 067 in all.
struct VersionLayout {
    int checksumAt;
    int slotSize;
    int slotPlainSize;
    int fileSize;
    int saltAt() const { return checksumAt + kChecksumSize; }
    int slotsAt() const { return saltAt() + kSaltSize; }
};

constexpr VersionLayout kVersion1{kVersion1ChecksumAt, kSlotSize, kSlotPlainSize, kProtectedKeyFileSize};
constexpr VersionLayout kVersion2{kVersion2ChecksumAt, kSlotSizeV2, kSlotPlainSizeV2,
                                  kProtectedKeyFileSizeV2};

// Any number but 2 gets the layout of version 1, so ParseProtectedKeyFile turns other versions
// away before asking.
const VersionLayout& LayoutOf(int version)
{
    return version == 2 ? kVersion2 : kVersion1;
}
static_assert(kKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kSlotNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kSlotTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kSaltSize == crypto_pwhash_argon2id_SALTBYTES);
static_assert(kMinimumKeyDerivationCost.passes == crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(kMinimumKeyDerivationCost.memoryKiB * 1024 == crypto_pwhash_argon2id_MEMLIMIT_MIN);

// Lowest byte first: the slot size 296 is 0x0128 and is written as 28 01.
void PutLittleEndian(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Goes from the highest byte down: 28 01 gives 0x01, then 0x0128 = 296. The unsigned cast keeps
// bytes from 0x80 on from being sign-extended. The caller makes sure that the range lies within
// the bytes.
std::uint32_t GetLittleEndian(QByteArrayView bytes, int at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A BLAKE2b hash of 16 bytes without a key. It tells a damaged header from a wrong password; what
// ties the header to the slots is the associated data.
QByteArray Checksum(QByteArrayView covered)
{
    QByteArray sum(kChecksumSize, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(sum.data()), kChecksumSize,
                       reinterpret_cast<const unsigned char*>(covered.data()), std::size_t(covered.size()),
                       nullptr, 0);
    return sum;
}

// Everything before the slots: header, checksum and salt. Each slot's sealing
// authenticates these bytes and its own number, so a changed cost, salt,
// format or signing key, or slots swapped to give a reader's password the
// administrator's slot, do not open.
QByteArray HeaderAndSalt(const ProtectedKeyFile& file)
{
    const VersionLayout& layout = LayoutOf(file.version);
    QByteArray out;
    out.reserve(layout.slotsAt());
    // The marker is at 0, the magic at 1, the version at 6, the slot count at 7, the slot size at
    // 8, the passes at 10, the memory at 14, and in version 2 the format at 18 and the public key
    // at 19. ParseProtectedKeyFile reads at these offsets, so the two change together.
    out.append(char(kProtectedMarker));
    out.append(kMagic, sizeof kMagic);
    out.append(char(file.version));
    out.append(char(kProtectedSlotCount));
    PutLittleEndian(out, std::uint32_t(layout.slotSize), 2);
    PutLittleEndian(out, file.cost.passes, 4);
    PutLittleEndian(out, file.cost.memoryKiB, 4);
    if (file.version == 2) {
        out.append(char(file.documentFormat));
        out.append(reinterpret_cast<const char*>(file.signingPublicKey.data()), kSigningKeySize);
    }
    // The sum is taken before it is appended, so it covers the 18 or 51 bytes written so far, as
    // checksumAt says.
    out.append(Checksum(out));
    out.append(reinterpret_cast<const char*>(file.salt.data()), kSaltSize);
    return out;
}

QByteArray AssociatedData(const ProtectedKeyFile& file, int slot)
{
    return HeaderAndSalt(file) + char(slot);
}

bool CostInRange(KeyDerivationCost cost)
{
    return cost.passes >= kMinimumKeyDerivationCost.passes &&
        cost.passes <= kMaximumKeyDerivationCost.passes &&
        cost.memoryKiB >= kMinimumKeyDerivationCost.memoryKiB &&
        cost.memoryKiB <= kMaximumKeyDerivationCost.memoryKiB;
}

QString DerivationFailedMessage(const QString& keyFilePath)
{
    return QStringLiteral("Das Passwort für die Schlüsseldatei %1 kann nicht geprüft werden: "
                          "zu wenig Arbeitsspeicher")
        .arg(QDir::toNativeSeparators(keyFilePath));
}

}  // namespace

bool StartsAsProtectedKeyFile(QByteArrayView bytes)
{
    // char may be signed, and then 0xFF would compare as -1 and not as 255.
    return !bytes.isEmpty() && static_cast<unsigned char>(bytes[0]) == kProtectedMarker;
}

int SlotSizeOf(const ProtectedKeyFile& file)
{
    return LayoutOf(file.version).slotSize;
}

std::optional<ProtectedKeyFile> ParseProtectedKeyFile(QByteArrayView bytes)
{
    EnsureSodium();
    if (bytes.size() < 8 || !StartsAsProtectedKeyFile(bytes) ||
        std::memcmp(bytes.data() + 1, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    ProtectedKeyFile file;
    file.version = static_cast<unsigned char>(bytes[6]);
    if (file.version != 1 && file.version != 2)
        return std::nullopt;
    const VersionLayout& layout = LayoutOf(file.version);
    // The exact size comes before the checksum and the copies below, so their fixed offsets lie
    // inside the bytes.
    if (bytes.size() != layout.fileSize || static_cast<unsigned char>(bytes[7]) != kProtectedSlotCount ||
        GetLittleEndian(bytes, 8, 2) != std::uint32_t(layout.slotSize))
        return std::nullopt;
    if (Checksum(bytes.first(layout.checksumAt)) != bytes.sliced(layout.checksumAt, kChecksumSize))
        return std::nullopt;
    file.cost = {GetLittleEndian(bytes, 10, 4), GetLittleEndian(bytes, 14, 4)};
    // Tested before a password is tried, since the derivation takes its time and memory from these
    // numbers.
    if (!CostInRange(file.cost))
        return std::nullopt;
    if (file.version == 2) {
        file.documentFormat = static_cast<unsigned char>(bytes[18]);
        if (file.documentFormat != 1 && file.documentFormat != 2)
            return std::nullopt;
        std::memcpy(file.signingPublicKey.data(), bytes.data() + 19, kSigningKeySize);
    }
    std::memcpy(file.salt.data(), bytes.data() + layout.saltAt(), kSaltSize);
    // Version 1 fills 296 of a slot's 328 bytes; the rest stays zero and is not written by
    // SerializeProtectedKeyFile.
    for (int i = 0; i < kProtectedSlotCount; ++i)
        std::memcpy(file.sealed[std::size_t(i)].data(), bytes.data() + layout.slotsAt() + i * layout.slotSize,
                    std::size_t(layout.slotSize));
    return file;
}

QByteArray SerializeProtectedKeyFile(const ProtectedKeyFile& file)
{
    EnsureSodium();
    QByteArray out = HeaderAndSalt(file);
    for (const Slot& slot : file.sealed)
        out.append(reinterpret_cast<const char*>(slot.data()), SlotSizeOf(file));
    return out;
}

ProtectedKeyFile NewProtectedKeyFile(KeyDerivationCost cost, const std::optional<DocumentSigning>& signing)
{
    EnsureSodium();
    ProtectedKeyFile file;
    file.cost = cost;
    randombytes_buf(file.salt.data(), file.salt.size());
    if (signing) {
        if (signing->signingSeed.size() != kSigningKeySize)
            throw std::invalid_argument("a signing seed has 32 bytes");
        file.version = 2;
        file.documentFormat = signing->documentFormat;
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_seed_keypair(file.signingPublicKey.data(), secretKey,
                                 reinterpret_cast<const unsigned char*>(signing->signingSeed.constData()));
        sodium_memzero(secretKey, sizeof secretKey);
    }
    return file;
}

// The slot number plays no part, so one derived key can be tried on the three slots. Another salt
// or cost gives another key.
SecureBuffer DeriveSlotKey(QByteArrayView password, const ProtectedKeyFile& file, const QString& keyFilePath)
{
    SecureBuffer key(kKeySize);
    // An empty view may have no data pointer, which the library must not get.
    const char* bytes = password.isEmpty() ? "" : password.data();
    if (crypto_pwhash(key.data(), key.size(), bytes, std::size_t(password.size()), file.salt.data(),
                      file.cost.passes, std::size_t(file.cost.memoryKiB) * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw KeyFileError(DerivationFailedMessage(keyFilePath), 0);
    return key;
}

std::optional<OpenedSlot> OpenSlotContents(const ProtectedKeyFile& file, int slot, const SecureBuffer& key)
{
    const VersionLayout& layout = LayoutOf(file.version);
    // Slots count from 1 and the array from 0; at() throws std::out_of_range for a number outside
    // 1 to 3.
    const Slot& sealed = file.sealed.at(std::size_t(slot - 1));
    const QByteArray ad = AssociatedData(file, slot);
    SecureBuffer plain(std::size_t(layout.slotPlainSize));
    unsigned long long plainSize = 0;
    // A sealed slot is nonce, ciphertext and tag. The length passed covers the last two: 256 + 16
    // = 272 in version 1, 288 + 16 = 304 in version 2.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr,
                                                   sealed.data() + kSlotNonceSize,
                                                   std::size_t(layout.slotPlainSize + kSlotTagSize),
                                                   reinterpret_cast<const unsigned char*>(ad.data()),
                                                   std::size_t(ad.size()), sealed.data(), key.data()) != 0)
        return std::nullopt;
    OpenedSlot opened;
    // The first byte is the length, at most 255, so the key sequence ends within the 256 bytes
    // that come before the seed.
    opened.keySequence = QByteArray(reinterpret_cast<const char*>(plain.data()) + 1, plain.data()[0]);
    if (file.version == 2 && slot >= 2) {
        opened.signingSeed =
            QByteArray(reinterpret_cast<const char*>(plain.data()) + kSlotPlainSize, kSigningKeySize);
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_seed_keypair(publicKey, secretKey,
                                 reinterpret_cast<const unsigned char*>(opened.signingSeed.constData()));
        sodium_memzero(secretKey, sizeof secretKey);
        // Signatures made with a seed that does not give the header's public key would not verify
        // against it, so the slot counts as unopened. Both secrets are wiped here because the
        // caller receives neither.
        if (sodium_memcmp(publicKey, file.signingPublicKey.data(), kSigningKeySize) != 0) {
            sodium_memzero(opened.keySequence.data(), std::size_t(opened.keySequence.size()));
            sodium_memzero(opened.signingSeed.data(), std::size_t(opened.signingSeed.size()));
            return std::nullopt;
        }
    }
    return opened;
}

std::optional<QByteArray> OpenSlot(const ProtectedKeyFile& file, int slot, const SecureBuffer& key)
{
    std::optional<OpenedSlot> opened = OpenSlotContents(file, slot, key);
    if (!opened)
        return std::nullopt;
    sodium_memzero(opened->signingSeed.data(), std::size_t(opened->signingSeed.size()));
    return std::move(opened->keySequence);
}

void SealSlot(ProtectedKeyFile& file, int slot, const SecureBuffer& key, QByteArrayView keySequence,
              QByteArrayView signingSeed)
{
    if (keySequence.size() > kSlotPlainSize - 1)
        throw KeyFileError(KeySequenceTooLongMessage(), 0);
    const VersionLayout& layout = LayoutOf(file.version);
    const bool holdsSeed = file.version == 2 && slot >= 2;
    // Refuses a missing or wrongly sized seed where the slot holds one, and a 32-byte seed where
    // it does not.
    if (holdsSeed != (signingSeed.size() == kSigningKeySize))
        throw std::invalid_argument(
            "version 2 seals the signing seed into the author and administrator slots only");
    Slot& sealed = file.sealed.at(std::size_t(slot - 1));
    SecureBuffer plain(std::size_t(layout.slotPlainSize));
    // Zeros pad the key sequence and, in the read slot of version 2, stand where the other slots
    // hold the seed, so the sealed slots are equally long.
    std::fill_n(plain.data(), plain.size(), 0);
    plain.data()[0] = static_cast<unsigned char>(keySequence.size());
    if (!keySequence.isEmpty())
        std::memcpy(plain.data() + 1, keySequence.data(), std::size_t(keySequence.size()));
    if (holdsSeed) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_seed_keypair(publicKey, secretKey,
                                 reinterpret_cast<const unsigned char*>(signingSeed.data()));
        sodium_memzero(secretKey, sizeof secretKey);
        if (std::memcmp(publicKey, file.signingPublicKey.data(), kSigningKeySize) != 0)
            throw std::invalid_argument("the signing seed does not belong to the key file's public key");
        std::memcpy(plain.data() + kSlotPlainSize, signingSeed.data(), kSigningKeySize);
    }
    // A slot sealed again with the same password and salt has the same key, and a nonce must not
    // be used twice under one key. With 24 random bytes a repeat is practically ruled out.
    randombytes_buf(sealed.data(), kSlotNonceSize);
    const QByteArray ad = AssociatedData(file, slot);
    // The nonce stays in front; ciphertext and tag follow at 24 and fill the slot, 24 + 256 + 16 =
    // 296 bytes in version 1.
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kSlotNonceSize, nullptr, plain.data(),
                                               std::size_t(layout.slotPlainSize),
                                               reinterpret_cast<const unsigned char*>(ad.data()),
                                               std::size_t(ad.size()), nullptr, sealed.data(), key.data());
}

ProtectedKeyFile SealKeySequence(QByteArrayView keySequence, const Tpass& pass,
                                 const std::optional<ProtectedKeyFile>& kept, const QString& keyFilePath,
                                 KeyDerivationCost cost, const std::optional<DocumentSigning>& signing)
{
    if (kept && kept->version == 2 && !signing)
        throw std::invalid_argument("a key file of version 2 keeps its signing key only when it is given");
    const bool keepsASlot = kept &&
        std::any_of(pass.Passwords.begin(), pass.Passwords.end(),
                    [](const QByteArray& password) { return password.isEmpty(); });
    // A kept slot was sealed with the old header and salt as associated data, so the kept file is
    // taken over whole, and the cost and the format in signing go unused. Otherwise the file
    // starts afresh and the three slots are sealed below.
    ProtectedKeyFile file = keepsASlot ? *kept : NewProtectedKeyFile(cost, signing);
    for (int slot = 1; slot <= kProtectedSlotCount; ++slot) {
        const QByteArray& password = pass.slot(slot);
        // A kept slot still holds the key sequence it was sealed with, so keySequence has to be
        // that same one for the three slots to agree.
        if (password.isEmpty() && keepsASlot)
            continue;  // the slot stays as it was
        // When this is true, signing is set: version 2 comes from NewProtectedKeyFile with
        // signing, or from a kept file, for which the check at the top demands it.
        const bool holdsSeed = file.version == 2 && slot >= 2;
        SealSlot(file, slot, DeriveSlotKey(password, file, keyFilePath), keySequence,
                 holdsSeed ? QByteArrayView(signing->signingSeed) : QByteArrayView());
    }
    return file;
}

}  // namespace zh
