#pragma once
// A key file for a renewal of the key: a new random key sequence and the
// three new passwords, in the format of the key file it replaces (a
// protected file with a fresh salt), as bytes not yet written. The renewal
// writes them itself once its journal is safe on disk. A change of the
// documents' format makes its key file the same way, with the key sequence
// in force kept.

#include "access/key_file.h"
#include "access/protected_key_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zh {

struct RenewedKeyFile {
    QByteArray keySequence;
    QByteArray bytes;
    // A protected file of version 2: the documents' format and the signing
    // seed its author and administrator slots seal.
    std::optional<DocumentSigning> signing;
    void wipe();
};

// Throws KeyFileError for passwords that cannot be stored (NewPasswordsProblem)
// or a key derivation that fails. With `signing` the file is protected and of
// version 2 (ProtectedKeyFile), whatever `format` says.
RenewedKeyFile MakeRenewedKeyFile(const Tpass& pass, KeyFileFormat format, const QString& keyFilePath,
                                  KeyDerivationCost cost = kDefaultKeyDerivationCost,
                                  const std::optional<DocumentSigning>& signing = {});

// The key file of a change of the documents' format: `keySequence` kept,
// sealed for the three passwords in a protected file with a fresh salt, of
// version 2 with `signing`, of version 1 without. Throws as MakeRenewedKeyFile.
RenewedKeyFile MakeConvertedKeyFile(QByteArrayView keySequence, const Tpass& pass, const QString& keyFilePath,
                                    const std::optional<DocumentSigning>& signing,
                                    KeyDerivationCost cost = kDefaultKeyDerivationCost);

}  // namespace zh
