#include "app/editor_command.h"

#include "access/roles.h"
#include "app/command_view.h"
#include "catalogue/ui/catalogue_editor.h"
#include "session/session.h"
#include "ui/dialogs.h"

namespace zh {

void OpenCatalogueEditor(CommandView& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::EditCatalogue))
        return;
    {
        // Made for this one run; its password change renews the window's key sequence in place.
        Session& session = window.session();
        Tfedit fedit(
            window.dialogs(), session, [&window](bool running) { window.keyRenewalRunning(running); },
            window.commandParent());
        window.dialogs().runModal(fedit);
    }
    // Nothing else is refreshed: the tabs and the memo keep their document.
    window.LoadTree();
}

}  // namespace zh
