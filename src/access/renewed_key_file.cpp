#include "access/renewed_key_file.h"

#include "access/password_change.h"
#include "platform/secret_bytes.h"

namespace zh {

void RenewedKeyFile::wipe()
{
    WipeSecret(keySequence);
    WipeSecret(bytes);
}

RenewedKeyFile MakeRenewedKeyFile(const Tpass& pass, KeyFileFormat format, const QString& keyFilePath,
                                  KeyDerivationCost cost)
{
    // Every slot is sealed anew: a kept one would still open to the old key sequence.
    if (const std::optional<QString> problem = NewPasswordsProblem(pass))
        throw KeyFileError(*problem, 0);
    RenewedKeyFile renewed;
    renewed.keySequence = NewKeySequence();
    try {
        renewed.bytes = format == KeyFileFormat::Plain
            ? PlainKeyFileBytes(pass, renewed.keySequence)
            : SerializeProtectedKeyFile(SealKeySequence(renewed.keySequence, pass, std::nullopt, keyFilePath, cost));
    } catch (...) {
        renewed.wipe();
        throw;
    }
    return renewed;
}

}  // namespace zh
