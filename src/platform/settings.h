#pragma once
// The program's settings file (zettelhort.ini beside the program):
//   [System]   Data=<data folder>   Import=<import folder>
//   [Optionen] DateiAnzeige=<tabs at the bottom: any integer but 0>
// Only DateiAnzeige is ever written, at a close request of the main window.

#include "platform/paths.h"

#include <QString>

namespace zh {

struct Settings {
    QString dataDir;        // never empty, ends with the separator
    QString importDir;      // as configured after the "*" rule; may be empty, no separator appended
    QString catalogueFile;  // dataDir + "content.txt"
    bool fileNamesAtBottom = false;
};

// Reads the settings file; a missing file or missing keys give the defaults:
// the program folder as data folder, no import folder, tabs at the top.
// Creates nothing.
Settings ReadSettings(const ProgramPaths& paths);

// Creates the catalogue as an empty file when no file exists at its path.
// Throws FileError with a German text when it cannot be created.
void CreateCatalogueIfMissing(const QString& catalogueFile);

// Writes DateiAnzeige as "1" or "0", creating the settings file when needed.
// Throws FileError "In <settings file> kann nicht geschrieben werden", with
// ": <cause>" when the system named one, on failure.
void WriteFileNamesAtBottom(const QString& settingsFile, bool atBottom);

}  // namespace zh
