/*
 * Both commands switch the window to another data folder: they check mode and role, get the folder
 * from the user, pass it to useDataFolder() and then bring up its catalogue. Until that call the
 * window keeps its old folder, so each early return leaves it as it was.
 */
#include "app/folder_commands.h"

#include "access/roles.h"
#include "app/command_view.h"
#include "app/editor_command.h"
#include "session/session.h"
#include "ui/dialogs.h"

#include <QDir>

namespace zh {

void ChangeDataFolder(CommandView& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::ReadDocuments))
        return;
    Session& session = window.session();
    const QString chosen =
        window.dialogs().chooseFolder(QStringLiteral("Verzeichnis wählen"), session.ProgramFolder);
    if (chosen.isEmpty())
        return;
    if (const std::optional<QString> refusal = session.dataFolderRefusal(chosen)) {
        ShowError(window.dialogs(), *refusal);
        return;
    }
    // Done before the switch: should it throw, the old folder is still in use.
    session.checkKeyMark(chosen);
    window.useDataFolder(chosen);
    window.LoadTree();
}

void CreateDataFolder(CommandView& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::CreateDataDirectory))
        return;
    const std::optional<QString> name = window.dialogs().askText(
        QStringLiteral("Neues Verzeichnis"), QStringLiteral("Verzeichnisname"), QString());
    if (!name)
        return;
    // A folder that cannot be made, also for a name that would lead out of
    // the program folder, ends the command without a message.
    const std::optional<QString> folder = window.session().newDataFolderPath(*name);
    // mkdir() also fails for a folder that exists already, so a name in use never switches to that
    // folder.
    if (!folder || !QDir().mkdir(*folder))
        return;
    window.useDataFolder(*folder);
    OpenCatalogueEditor(window);
}

}  // namespace zh
