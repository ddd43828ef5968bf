/*
 * Fills a table of functions for the main window by plain assignment. Nothing runs here: each
 * member holds the function to call when its command is chosen, so a command moved elsewhere is
 * rebound by changing its one line.
 */
#include "app/program_commands.h"

#include "app/conflict_command.h"
#include "app/deleted_documents_window.h"
#include "app/document_commands.h"
#include "app/earlier_versions_window.h"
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
    commands.earlierVersions = ShowEarlierVersions;
    commands.deletedDocuments = ShowDeletedDocuments;
    return commands;
}

}  // namespace zh
