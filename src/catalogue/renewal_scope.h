#pragma once
// What a renewal of the key touches: the data folders whose key mark it
// renews and the encrypted files it re-encrypts.

#include <QString>
#include <QStringList>

namespace zh {

struct RenewalScope {
    // The folders searched, with all folders below them: the program folder
    // and the data folder, each once.
    QStringList searched;
    // The configured data folder, and every folder below the program folder
    // that holds a catalogue ("Verzeichnis wechseln" opens them).
    QStringList dataFolders;
    // Every "*.vl" in the program folder, the data folder and all folders
    // below them, the documents the catalogue lists elsewhere (absolute
    // paths), and the backups of all of these in their "Sicherung" folders.
    QStringList documents;
};

RenewalScope FindRenewalScope(const QString& programFolder, const QString& dataDir, const QString& catalogueFile);

}  // namespace zh
