/*
 * Builds and opens the byte string of a sealed document: a header, the encrypted text with its
 * tag, then the signature. Sealing works from front to back, since the encryption authenticates
 * the finished header and the signature covers header, encrypted text and tag. Opening first
 * checks the sizes that all later offsets rely on, then requires both the signature and the
 * decryption to succeed. Both directions derive the same key from the key sequence through
 * SealedDocumentKey, so a change to its constants makes existing documents unreadable.
 */
#include "documents/sealed_document.h"

#include "crypto/document.h"
#include "platform/file_error.h"
#include "platform/secret_bytes.h"

#include <sodium.h>

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <future>
#include <stdexcept>
#include <string>

namespace zh {

namespace {

// From this size on the signature is checked beside the decryption.
constexpr qsizetype kCheckBesideDecryptionFrom = qsizetype(1) << 20;

constexpr char kMagic[5] = {'Z', 'H', 'D', 'O', 'C'};
// Offsets from the first byte: marker at 0, magic at 1 to 5, version at 6, nonce at 7 to 30, name
// length at 31 and 32, name from 33 on.
constexpr int kVersionAt = 6;
constexpr int kNonceAt = 7;
constexpr int kNameLengthAt = kNonceAt + kSealedNonceSize;
constexpr int kNameAt = kNameLengthAt + 2;
// The two steps of the document key (docs/document-format.md).
constexpr char kKeySequencePersonal[16] = {'z', 'e', 't', 't', 'e', 'l', 'h', 'o',
                                           'r', 't', '.', 'd', 'o', 'c', '.', '1'};
constexpr char kDocumentKeyContext[8] = {'D', 'o', 'k', 'u', 'm', 'e', 'n', 't'};
constexpr std::uint64_t kDocumentKeyId = 1;

// The header spells these sizes out as plain numbers; a mismatch with libsodium's own stops the
// build here, before a buffer of the wrong size can be passed to it.
static_assert(kNameAt == kSealedHeaderSize);
static_assert(kSealedNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kSealedTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kSealedDocumentKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kSealedSignatureSize == crypto_sign_BYTES);
static_assert(kSigningSeedSize == crypto_sign_SEEDBYTES);
static_assert(kSigningPublicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(sizeof kDocumentKeyContext == crypto_kdf_CONTEXTBYTES);
static_assert(sizeof kKeySequencePersonal == crypto_generichash_blake2b_PERSONALBYTES);

// sodium_init may be called repeatedly and returns 1 when it has already run, so only a negative
// result is a failure. Each public function that uses libsodium calls this first.
void StartSodium()
{
    if (sodium_init() < 0)
        throw SystemError(QStringLiteral("Die Kryptographie-Bibliothek kann nicht gestartet werden"), 0);
}

const unsigned char* Bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

// The pointer holds only until the array is resized, so callers take it anew after each resize.
unsigned char* Bytes(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}

// The secret key of a seed, wiped when it goes out of scope.
struct SigningSecretKey {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    explicit SigningSecretKey(QByteArrayView seed)
    {
        // libsodium takes the seed as a bare pointer and would read past the end of a shorter one.
        if (seed.size() != kSigningSeedSize)
            throw std::invalid_argument("a signing seed has 32 bytes");
        crypto_sign_seed_keypair(publicKey, secretKey, Bytes(seed));
    }
    ~SigningSecretKey() { sodium_memzero(secretKey, sizeof secretKey); }
    SigningSecretKey(const SigningSecretKey&) = delete;
    SigningSecretKey& operator=(const SigningSecretKey&) = delete;
};

// The plain text's lines: split at CR LF only, so that every other byte of a
// line (a lone CR or LF, a zero byte) comes back as it went in.
DocumentText LinesAtCrLf(std::string_view plain)
{
    DocumentText text;
    if (plain.empty())
        return text;
    // One more than the number of breaks. With a final break this reserves one line too many:
    // "a\r\nb\r\n" counts 3 and stores 2.
    std::size_t lines = 1;
    for (std::size_t at = plain.find("\r\n"); at != std::string_view::npos; at = plain.find("\r\n", at + 2))
        ++lines;
    text.reserve(lines, plain.size());
    text.endsWithLineBreak = plain.ends_with("\r\n");
    // Left in place, the final break would add an empty last line. A text of just "\r\n" becomes
    // one empty line with the flag set.
    if (text.endsWithLineBreak)
        plain.remove_suffix(2);
    for (;;) {
        const std::size_t at = plain.find("\r\n");
        text.appendLine(plain.substr(0, at));
        if (at == std::string_view::npos)
            break;
        plain.remove_prefix(at + 2);
    }
    return text;
}

// The text of a document whose signature is checked elsewhere; nothing when
// its encryption does not open.
std::optional<OpenedSealedDocument> Decrypted(QByteArrayView bytes, QByteArrayView keySequence, int nameSize,
                                              qsizetype signedSize)
{
    // The caller must have checked the total size, or the subtraction for `plain` could go below
    // zero. The smallest document has 113 bytes: 49 are signed, 33 of them header, which leaves 16
    // for the tag and 0 for the text.
    const qsizetype header = kSealedHeaderSize + nameSize;
    const qsizetype sealedSize = signedSize - header;
    std::string plain(std::size_t(sealedSize - kSealedTagSize), '\0');
    WipeOnExit wipePlain(plain);
    QByteArray key = SealedDocumentKey(keySequence);
    WipeOnExit wipeKey(key);
    // The header goes in as additional authenticated data, so a changed name or version makes this
    // fail just as changed encrypted text does.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), nullptr,
                                                   nullptr, Bytes(bytes) + header, std::size_t(sealedSize),
                                                   Bytes(bytes), std::size_t(header), Bytes(bytes) + kNonceAt,
                                                   Bytes(key)) != 0)
        return std::nullopt;
    OpenedSealedDocument opened;
    opened.text = LinesAtCrLf(plain);
    // The name stands unencrypted in the header; it is read only once the tag has vouched for it.
    opened.savedName = QString::fromUtf8(bytes.sliced(kNameAt, nameSize));
    return opened;
}

}  // namespace

bool StartsAsSealedDocument(QByteArrayView bytes)
{
    // The size is tested first to keep the reads in bounds. The cast matters where char is signed:
    // 0xFF would otherwise compare as -1.
    return bytes.size() >= 1 + qsizetype(sizeof kMagic) &&
        static_cast<unsigned char>(bytes[0]) == kSealedMarker &&
        std::memcmp(bytes.data() + 1, kMagic, sizeof kMagic) == 0;
}

QByteArray SealedDocumentKey(QByteArrayView keySequence)
{
    StartSodium();
    unsigned char master[crypto_kdf_KEYBYTES];
    // Hashing brings a key sequence of any length to the fixed size crypto_kdf needs. No salt is
    // used, so the same sequence gives the same key for each document.
    crypto_generichash_blake2b_salt_personal(master, sizeof master,
                                             keySequence.isEmpty() ? nullptr : Bytes(keySequence),
                                             std::size_t(keySequence.size()), nullptr, 0, nullptr,
                                             reinterpret_cast<const unsigned char*>(kKeySequencePersonal));
    QByteArray key(kSealedDocumentKeySize, '\0');
    crypto_kdf_derive_from_key(Bytes(key), std::size_t(key.size()), kDocumentKeyId, kDocumentKeyContext,
                               master);
    sodium_memzero(master, sizeof master);
    return key;
}

QByteArray SigningPublicKeyOf(QByteArrayView signingSeed)
{
    StartSodium();
    const SigningSecretKey pair(signingSeed);
    return QByteArray(reinterpret_cast<const char*>(pair.publicKey), kSigningPublicKeySize);
}

QByteArray NewSigningSeed()
{
    StartSodium();
    QByteArray seed(kSigningSeedSize, '\0');
    randombytes_buf(seed.data(), std::size_t(seed.size()));
    return seed;
}

QByteArray SealDocument(const DocumentText& text, const QString& savedName, QByteArrayView keySequence,
                        QByteArrayView signingSeed)
{
    StartSodium();
    const QByteArray name = savedName.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 512 times "ä" just fits. It also keeps the
    // length within its two header bytes.
    if (name.size() > kSealedMaxNameBytes)
        throw std::invalid_argument("a document name is a file name of at most 1024 bytes");
    const SigningSecretKey signer(signingSeed);
    std::string plain = JoinLines(text);
    WipeOnExit wipePlain(plain);

    QByteArray out;
    out.reserve(kSealedOverhead + name.size() + qsizetype(plain.size()));
    out.append(char(kSealedMarker));
    out.append(kMagic, sizeof kMagic);
    out.append(char(kSealedVersion));
    // Documents under one key sequence share their key, so a repeated nonce would expose how their
    // texts relate.
    QByteArray nonce(kSealedNonceSize, '\0');
    randombytes_buf(nonce.data(), std::size_t(nonce.size()));
    out.append(nonce);
    // Low byte first: a name of 300 bytes is written as 0x2C, 0x01.
    out.append(char(name.size() & 0xFF));
    out.append(char(name.size() >> 8));
    out.append(name);
    const qsizetype header = out.size();

    // Room for text and tag is made before any pointer into `out` is taken, because growing the
    // array may move it.
    out.resize(header + qsizetype(plain.size()) + kSealedTagSize);
    QByteArray key = SealedDocumentKey(keySequence);
    WipeOnExit wipeKey(key);
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        Bytes(out) + header, nullptr, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
        Bytes(out), std::size_t(header), nullptr, Bytes(nonce), Bytes(key));
    // Taken before the array grows again, so that the signature does not cover its own bytes.
    const qsizetype signedSize = out.size();
    out.resize(signedSize + kSealedSignatureSize);
    crypto_sign_detached(Bytes(out) + signedSize, nullptr, Bytes(out), std::size_t(signedSize),
                         signer.secretKey);
    return out;
}

std::optional<OpenedSealedDocument> OpenSealedDocument(QByteArrayView bytes, QByteArrayView keySequence,
                                                       QByteArrayView signingPublicKey)
{
    StartSodium();
    // The size test stands before the read of the version byte. The public key's length is checked
    // here because libsodium is given only its pointer.
    if (!StartsAsSealedDocument(bytes) || bytes.size() < kSealedOverhead ||
        static_cast<unsigned char>(bytes[kVersionAt]) != kSealedVersion ||
        signingPublicKey.size() != kSigningPublicKeySize)
        return std::nullopt;
    const int nameSize = static_cast<unsigned char>(bytes[kNameLengthAt]) |
        (static_cast<unsigned char>(bytes[kNameLengthAt + 1]) << 8);
    // The second size test counts the name as well, so that name, tag and signature all lie within
    // the bytes.
    if (nameSize > kSealedMaxNameBytes || bytes.size() < kSealedOverhead + nameSize)
        return std::nullopt;
    const qsizetype signedSize = bytes.size() - kSealedSignatureSize;
    const auto signatureChecks = [&] {
        return crypto_sign_verify_detached(Bytes(bytes) + signedSize, Bytes(bytes), std::size_t(signedSize),
                                           Bytes(signingPublicKey)) == 0;
    };
    // The check hashes every byte, as the decryption does: a large document
    // is checked beside its decryption, and nothing of it is given out
    // before both have passed.
    if (bytes.size() < kCheckBesideDecryptionFrom) {
        // Below 1 MiB the signature comes first, and a document that fails it is not decrypted at
        // all.
        if (!signatureChecks())
            return std::nullopt;
    } else {
        // The lambda refers to locals of this function. If the decryption throws, the destructor
        // of a future from std::async waits for the thread, so those locals outlive it.
        std::future<bool> checked = std::async(std::launch::async, signatureChecks);
        std::optional<OpenedSealedDocument> opened = Decrypted(bytes, keySequence, nameSize, signedSize);
        if (!checked.get())
            return std::nullopt;
        // Still empty when the signature was right but the key sequence did not open the text.
        return opened;
    }
    return Decrypted(bytes, keySequence, nameSize, signedSize);
}

QString SealedDocumentDamagedMessage(const QString& path)
{
    return QStringLiteral("Das Dokument %1 ist beschädigt oder wurde verändert")
        .arg(QDir::toNativeSeparators(path));
}

std::optional<QString> SavedUnderOtherNameNote(const QString& path, const QString& savedName)
{
    // Only the file name is compared, exactly and with case, so a document moved to another folder
    // gets no note.
    if (QFileInfo(path).fileName() == savedName)
        return std::nullopt;
    // Both values go into one arg call, so a "%2" within the path is not taken for the second
    // placeholder.
    return QStringLiteral("Das Dokument %1 wurde unter dem Namen \"%2\" gespeichert; es wurde umbenannt oder "
                          "vertauscht.")
        .arg(QDir::toNativeSeparators(path), savedName);
}

}  // namespace zh
