#include "app/editor_command.h"

#include "access/roles.h"
#include "app/program_commands.h"
#include "catalogue/ui/catalogue_editor.h"

namespace zh {

void OpenCatalogueEditor(TFmain& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::EditCatalogue))
        return;
    {
        // Made for this one run; its password change renews the window's key sequence in place.
        Tfedit fedit(window.dialogs(),
                     {window.catalogueFile(), window.dataDir(), window.importDir(), window.keyFile(),
                      window.keyFileFormatRead().value_or(KeyFileFormat::Plain), window.role(),
                      window.backupsKept(), &window.keyFileDigestRead(),
                      [&window](bool running) { window.keyRenewalRunning(running); }},
                     window.KeySequence, &window);
        window.dialogs().runModal(fedit);
    }
    // Nothing else is refreshed: the tabs and the memo keep their document.
    window.LoadTree();
}

}  // namespace zh
