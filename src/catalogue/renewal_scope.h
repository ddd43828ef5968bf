#pragma once
// What a renewal of the key touches: the data folders whose key mark it
// renews and the encrypted files it re-encrypts.

#include "documents/key_renewal.h"

#include <QByteArrayView>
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

// What a renewal will do, found before anything changes.
struct KeyRenewalPlan {
    QString keyFile;
    RenewalScope scope;
    RenewalSurvey survey;
    bool keyFileBackups = false;  // there are backups of the key file to remove

    // RenewalScopeText, and RenewalUnreadableText where files are left
    // unreadable; with `newFormat` for a change of the documents' format.
    QString text(std::optional<int> newFormat = std::nullopt) const;
    // Whether to ask RemoveKeyFileBackupsQuestion first.
    bool asksAboutBackups() const { return keyFileBackups && !survey.unreadable.isEmpty(); }
    KeyRenewalRequest request(bool removeKeyFileBackups) const;
};
KeyRenewalPlan PlanKeyRenewal(const QString& keyFile, const QString& dataDir, const QString& catalogueFile,
                              const DocumentKeys& keys);

}  // namespace zh
