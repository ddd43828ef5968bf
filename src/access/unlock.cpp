#include "access/unlock.h"

#include "platform/secret_bytes.h"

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

}  // namespace zh
