/*
 * Runs the login dialog modally and tries the typed password on the stored key file contents.
 */
#include "app/login_unlock.h"

#include "access/ui/security_dialog.h"
#include "session/session.h"
#include "ui/dialogs.h"

namespace zh {

std::optional<Unlocked> UnlockWithLoginDialog(Dialogs& dialogs, QWidget* parent, const Session& session,
                                              KeyFileContents& stored)
{
    TFSecurity dialog(dialogs, parent);
    dialog.MakeLoginShape();
    std::optional<Unlocked> unlocked;
    if (dialogs.runModal(dialog) == QDialog::Accepted) {
        QString typed = dialog.typedPassword();
        unlocked = session.unlock(stored, typed);
    }
    // Stands outside the condition, so a cancelled login wipes too; another try needs `stored`
    // filled anew.
    stored.pass.wipe();
    return unlocked;
}

}  // namespace zh
