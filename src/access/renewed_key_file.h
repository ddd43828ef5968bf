#pragma once
// A key file for a renewal of the key: a new random key sequence and the
// three new passwords, in the format of the key file it replaces (a
// protected file with a fresh salt), as bytes not yet written. The renewal
// writes them itself once its journal is safe on disk.

#include "access/key_file.h"

#include <QByteArray>
#include <QString>

namespace zh {

struct RenewedKeyFile {
    QByteArray keySequence;
    QByteArray bytes;
    void wipe();
};

// Throws KeyFileError for passwords that cannot be stored (NewPasswordsProblem)
// or a key derivation that fails.
RenewedKeyFile MakeRenewedKeyFile(const Tpass& pass, KeyFileFormat format, const QString& keyFilePath,
                                  KeyDerivationCost cost = kDefaultKeyDerivationCost);

}  // namespace zh
