#pragma once
// The program's settings file (zettelhort.ini beside the program):
//   [System]   Data=<data folder>   Import=<import folder>
//   [Optionen] DateiAnzeige=<tabs at the bottom: any integer but 0>
//              Zwischenablage=<seconds copied text stays on the clipboard; 0 keeps it>
//              Sperrzeit=<minutes without input until the window locks; 0 never; at most a day>
//              SperreMitSitzung=<lock when the desktop session locks or sleeps; 0 off>
//              Sicherungen=<backups kept of each file a save replaces; 0: none>
//              Sperren=<editing locks, 0 off>  Beobachten=<live view, 0 off>
// Only DateiAnzeige is ever written, at a close request of the main window.

#include "platform/backups.h"
#include "platform/paths.h"

#include <QString>

#include <chrono>

namespace zh {

// The longest idle time before the lock: one day.
inline constexpr std::chrono::minutes kLongestLockTime{24 * 60};

struct Settings {
    QString dataDir;        // never empty, ends with the separator
    QString importDir;      // as configured after the "*" rule; may be empty, no separator appended
    QString catalogueFile;  // dataDir + "content.txt"
    bool fileNamesAtBottom = false;
    std::chrono::seconds clipboardKeep{30};  // 0: the clipboard keeps what was copied
    std::chrono::minutes lockAfter{0};       // 0: the window never locks by itself; at most kLongestLockTime
    bool lockWithSession = true;             // the window locks with the screen and before the machine sleeps
    int backupsKept = kDefaultBackupsKept;   // never below 0
    bool editLocks = true;                   // "Bearbeiten" takes an editing lock on the document
    bool liveView = true;                    // the shown document and the catalogue are watched for changes
    QString unreadable;  // why a settings file that exists could not be read; empty when read
};

// Reads the settings file; a missing file or missing keys give the defaults:
// the program folder as data folder, no import folder, tabs at the top. A
// file that exists but cannot be read gives the defaults too, and `unreadable`
// says why, naming the file. Creates nothing.
Settings ReadSettings(const ProgramPaths& paths);

// Creates the catalogue as an empty file when nothing at all is at its path;
// whatever occupies it (a FIFO, a folder, a dangling link) is left for the
// reader to report.
// Throws FileError with a German text when it cannot be created.
void CreateCatalogueIfMissing(const QString& catalogueFile);

// Writes DateiAnzeige as "1" or "0", creating the settings file when needed.
// Throws FileError "In <settings file> kann nicht geschrieben werden", with
// ": <cause>" when the system named one, on failure.
void WriteFileNamesAtBottom(const QString& settingsFile, bool atBottom);

}  // namespace zh
