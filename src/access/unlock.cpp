#include "access/unlock.h"

#include "platform/secret_bytes.h"

#include <QDir>

#include <cerrno>

namespace zh {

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
    for (int slot = 1; slot <= kProtectedSlotCount; ++slot) {
        std::optional<QByteArray> opened = OpenSlot(file, slot, key);
        if (!opened)
            continue;
        WipeSecret(result.keySequence);
        result.role = AccessRole(slot);
        result.keySequence = std::move(*opened);
    }
    return result;
}

bool IsPasswordOfRole(const QString& keyFilePath, QByteArrayView typed, AccessRole role)
{
    std::optional<KeyFileContents> stored = ReadKeyFile(keyFilePath);
    if (!stored)
        throw KeyFileError(
            QStringLiteral("Die Schlüsseldatei %1 fehlt").arg(QDir::toNativeSeparators(keyFilePath)), ENOENT);
    WipeOnExit wipeKeySequence(stored->keySequence);
    const int slot = int(role);
    bool matches = false;
    if (slot < 1 || slot > kProtectedSlotCount) {
        matches = false;  // no role has no password
    } else if (!stored->protectedFile) {
        matches = typed == QByteArrayView(stored->pass.slot(slot));
    } else {
        const SecureBuffer key = DeriveSlotKey(typed, *stored->protectedFile, keyFilePath);
        std::optional<QByteArray> opened = OpenSlot(*stored->protectedFile, slot, key);
        matches = opened.has_value();
        if (opened)
            WipeSecret(*opened);
    }
    stored->pass.wipe();
    return matches;
}

QString UnlockRefusedMessage()
{
    return QStringLiteral("Mit diesem Passwort kann das Fenster nicht entsperrt werden!");
}

}  // namespace zh
