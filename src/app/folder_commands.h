#pragma once
// The main window's folder commands: another data directory for the rest of
// the run, chosen below the program folder or created there. Neither writes
// the settings file; the next start takes the data directory from it again.

namespace zh {

class CommandView;

// "&Verzeichnis wechseln": a folder inside the program folder becomes the
// data directory, and the tree shows its catalogue (none gives an empty tree).
void ChangeDataFolder(CommandView& window);
// "Verzeichnis &erstellen": a new folder directly in the program folder
// becomes the data directory, and the catalogue editor opens on it.
void CreateDataFolder(CommandView& window);

}  // namespace zh
