#include "app/program_commands.h"

#include "app/conflict_command.h"
#include "app/document_commands.h"
#include "app/editor_command.h"
#include "app/folder_commands.h"

namespace zh {

WindowCommands ProgramCommands()
{
    WindowCommands commands;
    commands.editCatalogue = OpenCatalogueEditor;
    commands.newDocument = NewDocumentInPattern;
    commands.renameDocument = RenameDocument;
    commands.deleteDocument = DeleteDocument;
    commands.changeFolder = ChangeDataFolder;
    commands.createFolder = CreateDataFolder;
    commands.resolveConflictCopy = ResolveShownConflictCopy;
    return commands;
}

}  // namespace zh
