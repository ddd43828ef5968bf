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
    // A protected key file of version 2: the signing seed that the author's
    // and the administrator's slots hold (empty for a reader, and in version
    // 1); wiped here when the last copy goes.
    QByteArray signingSeed;

    Unlocked() = default;
    Unlocked(const Unlocked&) = default;
    Unlocked(Unlocked&&) = default;
    Unlocked& operator=(const Unlocked&) = default;
    Unlocked& operator=(Unlocked&&) = default;
    ~Unlocked();
};

// Plain: the password is compared with the three slots. Protected: one key
// derivation from the password, then every slot is tried; in both the
// highest slot that matches gives the role. A damaged salt or slot opens
// nothing, as a wrong password does. Throws KeyFileError naming keyFilePath
// when the key derivation fails.
Unlocked UnlockKeyFile(const KeyFileContents& stored, QByteArrayView typed, const QString& keyFilePath);

enum class UnlockResult {
    Opens,
    Refused,           // a wrong password, or one of another role (a higher one too)
    OtherKeySequence,  // the password gives the run's role, but the file holds another key sequence
};

// Whether `typed` opens a window locked in a run of `role` with `keySequence`:
// the key file as it is now (read anew, so a password changed meanwhile
// counts) must give exactly that role for it and hold that key sequence
// (compared in constant time), so a key file put in its place opens nothing.
// Throws KeyFileError when the key file cannot be read or is missing.
UnlockResult CheckUnlock(const QString& keyFilePath, QByteArrayView typed, AccessRole role,
                         QByteArrayView keySequence);

// The unlock dialog's line once a key file without the run's key sequence was found.
QString ForeignKeyFileNote();

// The refusal of a password that does not open a locked window.
QString UnlockRefusedMessage();

}  // namespace zh
