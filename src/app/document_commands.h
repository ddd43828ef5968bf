#pragma once
// The main window's document commands. They act on files in the data
// directory only, never on the catalogue, and end by showing the selected
// entry again (TreeClick).

namespace zh {

class CommandView;

// "Neue Datei": an empty document in the selected pattern entry, named by
// the pattern's prefix (its text before the first "*") and a typed name.
void NewDocumentInPattern(CommandView& window);
// "&Datei umbenennen": the selected tab's document, never over another file.
void RenameDocument(CommandView& window);
// "Datei löschen": the selected tab's document, after a question.
void DeleteDocument(CommandView& window);

}  // namespace zh
