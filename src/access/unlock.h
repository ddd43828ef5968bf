#pragma once
// The login without its dialog: the role and the key sequence that a typed
// password gives in a key file of either format. The window and the command
// line both log in through it.

#include "access/key_file.h"
#include "access/roles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zh {

struct Unlocked {
    AccessRole role = AccessRole::None;
    QByteArray keySequence;  // empty when no slot matched; the caller wipes it
};

// Plain: the password is compared with the three slots. Protected: one key
// derivation from the password, then every slot is tried; in both the
// highest slot that matches gives the role. A damaged salt or slot opens
// nothing, as a wrong password does. Throws KeyFileError naming keyFilePath
// when the key derivation fails.
Unlocked UnlockKeyFile(const KeyFileContents& stored, QByteArrayView typed, const QString& keyFilePath);

// Whether `typed` is the password of `role` in the key file as it is now
// (read anew, so a password changed meanwhile counts): a locked window opens
// again only for the role of its run, never for another, a higher one too.
// Throws KeyFileError when the key file cannot be read or is missing.
bool IsPasswordOfRole(const QString& keyFilePath, QByteArrayView typed, AccessRole role);

// The refusal of a password that does not open a locked window.
QString UnlockRefusedMessage();

}  // namespace zh
