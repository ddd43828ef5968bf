#include "access/protected_key_file.h"

#include "access/key_file_values.h"

#include <sodium.h>

#include <QDir>

#include <algorithm>
#include <cstring>

namespace zh {

namespace {

constexpr char kMagic[5] = {'Z', 'H', 'K', 'E', 'Y'};
constexpr unsigned char kVersion = 1;
constexpr int kChecksumAt = 18;  // the checksum covers the 18 bytes before it
constexpr int kChecksumSize = 16;
constexpr int kSaltAt = kProtectedHeaderSize;
constexpr int kSlotsAt = kSaltAt + kSaltSize;
constexpr int kKeySize = 32;

static_assert(kChecksumAt + kChecksumSize == kProtectedHeaderSize);
static_assert(kKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kSlotNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kSlotTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kSaltSize == crypto_pwhash_argon2id_SALTBYTES);
static_assert(kMinimumKeyDerivationCost.passes == crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(kMinimumKeyDerivationCost.memoryKiB * 1024 == crypto_pwhash_argon2id_MEMLIMIT_MIN);

void PutLittleEndian(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetLittleEndian(QByteArrayView bytes, int at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

QByteArray Checksum(QByteArrayView covered)
{
    QByteArray sum(kChecksumSize, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(sum.data()), kChecksumSize,
                       reinterpret_cast<const unsigned char*>(covered.data()), std::size_t(covered.size()),
                       nullptr, 0);
    return sum;
}

// Everything before the slots: header, checksum and salt. Each slot's sealing
// authenticates these bytes and its own number, so a changed cost or salt, or
// slots swapped to give a reader's password the administrator's slot, do not open.
QByteArray HeaderAndSalt(const ProtectedKeyFile& file)
{
    QByteArray out;
    out.reserve(kSlotsAt);
    out.append(char(kProtectedMarker));
    out.append(kMagic, sizeof kMagic);
    out.append(char(kVersion));
    out.append(char(kProtectedSlotCount));
    PutLittleEndian(out, kSlotSize, 2);
    PutLittleEndian(out, file.cost.passes, 4);
    PutLittleEndian(out, file.cost.memoryKiB, 4);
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
    return !bytes.isEmpty() && static_cast<unsigned char>(bytes[0]) == kProtectedMarker;
}

std::optional<ProtectedKeyFile> ParseProtectedKeyFile(QByteArrayView bytes)
{
    EnsureSodium();
    if (bytes.size() != kProtectedKeyFileSize || !StartsAsProtectedKeyFile(bytes) ||
        std::memcmp(bytes.data() + 1, kMagic, sizeof kMagic) != 0 ||
        static_cast<unsigned char>(bytes[6]) != kVersion ||
        static_cast<unsigned char>(bytes[7]) != kProtectedSlotCount ||
        GetLittleEndian(bytes, 8, 2) != std::uint32_t(kSlotSize))
        return std::nullopt;
    if (Checksum(bytes.first(kChecksumAt)) != bytes.sliced(kChecksumAt, kChecksumSize))
        return std::nullopt;
    ProtectedKeyFile file;
    file.cost = {GetLittleEndian(bytes, 10, 4), GetLittleEndian(bytes, 14, 4)};
    if (!CostInRange(file.cost))
        return std::nullopt;
    std::memcpy(file.salt.data(), bytes.data() + kSaltAt, kSaltSize);
    for (int i = 0; i < kProtectedSlotCount; ++i)
        std::memcpy(file.sealed[std::size_t(i)].data(), bytes.data() + kSlotsAt + i * kSlotSize, kSlotSize);
    return file;
}

QByteArray SerializeProtectedKeyFile(const ProtectedKeyFile& file)
{
    EnsureSodium();
    QByteArray out = HeaderAndSalt(file);
    for (const Slot& slot : file.sealed)
        out.append(reinterpret_cast<const char*>(slot.data()), kSlotSize);
    return out;
}

ProtectedKeyFile NewProtectedKeyFile(KeyDerivationCost cost)
{
    EnsureSodium();
    ProtectedKeyFile file;
    file.cost = cost;
    randombytes_buf(file.salt.data(), file.salt.size());
    return file;
}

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

std::optional<QByteArray> OpenSlot(const ProtectedKeyFile& file, int slot, const SecureBuffer& key)
{
    const Slot& sealed = file.sealed.at(std::size_t(slot - 1));
    const QByteArray ad = AssociatedData(file, slot);
    SecureBuffer plain(kSlotPlainSize);
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &plainSize, nullptr, sealed.data() + kSlotNonceSize, kSlotPlainSize + kSlotTagSize,
            reinterpret_cast<const unsigned char*>(ad.data()), std::size_t(ad.size()), sealed.data(),
            key.data()) != 0)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(plain.data()) + 1, plain.data()[0]);
}

void SealSlot(ProtectedKeyFile& file, int slot, const SecureBuffer& key, QByteArrayView keySequence)
{
    if (keySequence.size() > kSlotPlainSize - 1)
        throw KeyFileError(KeySequenceTooLongMessage(), 0);
    Slot& sealed = file.sealed.at(std::size_t(slot - 1));
    SecureBuffer plain(kSlotPlainSize);
    std::fill_n(plain.data(), plain.size(), 0);
    plain.data()[0] = static_cast<unsigned char>(keySequence.size());
    if (!keySequence.isEmpty())
        std::memcpy(plain.data() + 1, keySequence.data(), std::size_t(keySequence.size()));
    randombytes_buf(sealed.data(), kSlotNonceSize);
    const QByteArray ad = AssociatedData(file, slot);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kSlotNonceSize, nullptr, plain.data(),
                                               kSlotPlainSize,
                                               reinterpret_cast<const unsigned char*>(ad.data()),
                                               std::size_t(ad.size()), nullptr, sealed.data(), key.data());
}

ProtectedKeyFile SealKeySequence(QByteArrayView keySequence, const Tpass& pass,
                                 const std::optional<ProtectedKeyFile>& kept, const QString& keyFilePath,
                                 KeyDerivationCost cost)
{
    const bool keepsASlot = kept &&
        std::any_of(pass.Passwords.begin(), pass.Passwords.end(),
                    [](const QByteArray& password) { return password.isEmpty(); });
    ProtectedKeyFile file = keepsASlot ? *kept : NewProtectedKeyFile(cost);
    for (int slot = 1; slot <= kProtectedSlotCount; ++slot) {
        const QByteArray& password = pass.slot(slot);
        if (password.isEmpty() && keepsASlot)
            continue;  // the slot stays as it was
        SealSlot(file, slot, DeriveSlotKey(password, file, keyFilePath), keySequence);
    }
    return file;
}

}  // namespace zh
