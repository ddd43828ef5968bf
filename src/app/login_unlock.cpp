#include "app/login_unlock.h"

#include "access/ui/security_dialog.h"
#include "platform/secret_bytes.h"
#include "ui/dialogs.h"

namespace zh {

std::optional<Unlocked> UnlockWithLoginDialog(Dialogs& dialogs, QWidget* parent, KeyFileContents& stored,
                                              const QString& keyFile)
{
    TFSecurity dialog(dialogs, parent);
    dialog.MakeLoginShape();
    const bool confirmed = dialogs.runModal(dialog) == QDialog::Accepted;
    std::optional<QByteArray> typed = confirmed ? dialog.loginPassword() : std::nullopt;
    std::optional<Unlocked> unlocked;
    if (typed) {
        WipeOnExit wipeTyped(*typed);
        unlocked = UnlockKeyFile(stored, *typed, keyFile);
    }
    stored.pass.wipe();
    return unlocked;
}

}  // namespace zh
