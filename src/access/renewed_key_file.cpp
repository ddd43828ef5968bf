/*
 * Builds the bytes of a key file in memory, around a freshly drawn key sequence or around one
 * handed in, and writes nothing to disk. Both makers fill in the key sequence and the signing data
 * first; the shared sealing step then reads those fields and stores the file's bytes beside them.
 * The result carries its secrets in the clear until wipe() is called on it.
 */
#include "access/renewed_key_file.h"

#include "access/password_change.h"
#include "platform/secret_bytes.h"

namespace zh {

void RenewedKeyFile::wipe()
{
    WipeSecret(keySequence);
    WipeSecret(bytes);
    // Only the seed goes; `signing` itself stays set.
    if (signing)
        WipeSecret(signing->signingSeed);
}

namespace {

// The bytes of a key file sealing `renewed.keySequence` for the three passwords.
void SealFor(RenewedKeyFile& renewed, const Tpass& pass, KeyFileFormat format, const QString& keyFilePath,
             KeyDerivationCost cost)
{
    try {
        // Every slot is sealed anew: a kept one would still open to the old key sequence.
        if (const std::optional<QString> problem = NewPasswordsProblem(pass))
            throw KeyFileError(*problem, 0);
        renewed.bytes = format == KeyFileFormat::Plain && !renewed.signing
            ? PlainKeyFileBytes(pass, renewed.keySequence)
            : SerializeProtectedKeyFile(
                  SealKeySequence(renewed.keySequence, pass, std::nullopt, keyFilePath, cost, renewed.signing));
    } catch (...) {
        // The maker's local result is lost with the exception, so its secrets are wiped here
        // first.
        renewed.wipe();
        throw;
    }
}

}  // namespace

RenewedKeyFile MakeRenewedKeyFile(const Tpass& pass, KeyFileFormat format, const QString& keyFilePath,
                                  KeyDerivationCost cost, const std::optional<DocumentSigning>& signing)
{
    RenewedKeyFile renewed;
    renewed.keySequence = NewKeySequence();
    renewed.signing = signing;
    SealFor(renewed, pass, format, keyFilePath, cost);
    return renewed;
}

RenewedKeyFile MakeConvertedKeyFile(QByteArrayView keySequence, const Tpass& pass, const QString& keyFilePath,
                                    const std::optional<DocumentSigning>& signing, KeyDerivationCost cost)
{
    RenewedKeyFile converted;
    // A deep copy, so wiping the result leaves the caller's key sequence intact.
    converted.keySequence = keySequence.toByteArray();
    converted.signing = signing;
    SealFor(converted, pass, KeyFileFormat::Protected, keyFilePath, cost);
    return converted;
}

}  // namespace zh
