/*
 * Turns a typed password into a role and the secrets that go with it. UnlockKeyFile compares it
 * with the stored passwords of a plain key file, or derives one key from it and tries that on the
 * slots of a protected one. CheckUnlock reads the file anew, takes the same path and then holds
 * the result against the running session's role and key sequence.
 */
#include "access/unlock.h"

#include "access/secure_memory.h"
#include "platform/secret_bytes.h"

#include <QDir>

#include <cerrno>

namespace zh {

Unlocked::~Unlocked()
{
    WipeSecret(signingSeed);
}

Unlocked UnlockKeyFile(const KeyFileContents& stored, QByteArrayView typed, const QString& keyFilePath)
{
    Unlocked result;
    if (!stored.protectedFile) {
        result.role = RoleForPassword(typed, stored.pass);
        if (result.role != AccessRole::None)
            result.keySequence = stored.keySequence;
        return result;
    }
    const ProtectedKeyFile& file = *stored.protectedFile;
    const SecureBuffer key = DeriveSlotKey(typed, file, keyFilePath);
    // Goes on after a match, as the slot number becomes the role: if slots 1 and 2 both open, 2
    // remains.
    for (int slot = 1; slot <= kProtectedSlotCount; ++slot) {
        std::optional<OpenedSlot> opened = OpenSlotContents(file, slot, key);
        if (!opened)
            continue;
        // A lower slot may have filled these already; they are wiped before the assignment
        // replaces them.
        WipeSecret(result.keySequence);
        WipeSecret(result.signingSeed);
        result.role = AccessRole(slot);
        result.keySequence = std::move(opened->keySequence);
        result.signingSeed = std::move(opened->signingSeed);
    }
    return result;
}

UnlockResult CheckUnlock(const QString& keyFilePath, QByteArrayView typed, AccessRole role,
                         QByteArrayView keySequence)
{
    std::optional<KeyFileContents> stored = ReadKeyFile(keyFilePath);
    if (!stored)
        throw KeyFileError(
            QStringLiteral("Die Schlüsseldatei %1 fehlt").arg(QDir::toNativeSeparators(keyFilePath)), ENOENT);
    WipeOnExit wipeStored(stored->keySequence);
    Unlocked unlocked = UnlockKeyFile(*stored, typed, keyFilePath);
    WipeOnExit wipeOpened(unlocked.keySequence);
    // Not earlier: for a plain file, UnlockKeyFile compares against these passwords.
    stored->pass.wipe();
    // None is ruled out separately, because a failed unlock also yields None and would equal it.
    if (role == AccessRole::None || unlocked.role != role)
        return UnlockResult::Refused;
    return SameSecret(unlocked.keySequence, keySequence) ? UnlockResult::Opens
                                                         : UnlockResult::OtherKeySequence;
}

QString ForeignKeyFileNote()
{
    return QStringLiteral("Die Schlüsseldatei gehört nicht mehr zu dieser Sitzung.");
}

QString UnlockRefusedMessage()
{
    return QStringLiteral("Mit diesem Passwort kann das Fenster nicht entsperrt werden!");
}

}  // namespace zh
