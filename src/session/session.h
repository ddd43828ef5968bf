#pragma once
// One run of either program without its windows: where the files lie, who is
// logged in with which key sequence, the catalogue as read and the shown
// document. The window is a view over it, and the command line runs its
// commands on it. Its operations return values or refusals and never show
// anything; what they cannot do they throw as the core does (FileError).

#include "access/key_file.h"
#include "access/renewed_key_file.h"
#include "access/roles.h"
#include "access/secure_memory.h"
#include "access/unlock.h"
#include "catalogue/catalogue.h"
#include "catalogue/renewal_scope.h"
#include "crypto/document_text.h"
#include "documents/document_keys.h"
#include "documents/document_search.h"
#include "documents/document_stamp.h"
#include "documents/key_renewal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace zh {

class ProgramPaths;
struct Settings;

// The one rule for a typed password: its text as the key file stores it
// (Windows-1252 bytes). Nothing for a character Windows-1252 cannot hold:
// such a password matches no slot.
std::optional<QByteArray> StoredFormOfPassword(QStringView typed);

// What the search walks: the catalogue's entries, each with its place
// (heading and entry index) in the catalogue as read, which is the tree's order.
struct SearchEntries {
    std::vector<SearchEntry> entries;
    std::vector<std::pair<int, int>> places;
};

// A document read and decrypted for showing, with the stamp a save checks.
struct ReadDocument {
    DocumentText text;
    DocumentStamp stamp;
};

class Session {
public:
    // The run's state, in the order the window's design lists it.
    QString ImportDir;
    QString CatalogueFile;
    QString DataDir;  // always ends with the directory separator once started
    QString KeyFile;
    LockedSecret KeySequence;  // in locked pages of its own for the whole run
    int Role = 0;
    QString CurrentFile;
    bool Modified = false;

    // What else the run keeps.
    QString ProgramFolder;  // ends with the directory separator
    // The format and digest of the key file the login read, which a password
    // change writes again and checks; nothing before the login.
    std::optional<KeyFileFormat> KeyFileFormatRead;
    QByteArray KeyFileDigestRead;
    // The documents' format the key file names (1: lines, 2: sealed), the
    // author's signing public key, and the signing seed of an author's or
    // administrator's login in a sealed folder.
    int DocumentFormat = 1;
    QByteArray SigningPublicKey;
    LockedSecret SigningSeed;
    int BackupsKept = 3;       // [Optionen] Sicherungen
    Catalogue CatalogueRead;   // as loadCatalogue() read it last
    DocumentStamp ShownStamp;  // what the shown document (CurrentFile) was read as
    // The sealed format: the note that the shown document was saved under another name.
    std::optional<QString> ShownNote;

    // What documents are read and written with in this run.
    DocumentKeys documentKeys() const
    {
        return {KeySequence.view(), DocumentFormat, SigningPublicKey, SigningSeed.view()};
    }

    // Takes the folders and files from the program's paths and settings.
    void start(const ProgramPaths& paths, const Settings& settings);

    // --- Data folder ---
    // The one rule for a data folder chosen at run time: it exists and lies
    // in the program folder or below it, links resolved.
    bool liesInProgramFolder(const QString& folder) const;
    // The refusal of a data folder outside the program folder; nothing when it may be used.
    std::optional<QString> dataFolderRefusal(const QString& folder) const;
    // The folder that a typed name makes in the program folder: each part a
    // valid file name, an absolute path taken when it lies in the program
    // folder, and its parent inside it. Nothing for a name that leads elsewhere.
    std::optional<QString> newDataFolderPath(const QString& typed) const;
    // Switches the run to another data folder: DataDir ends with the
    // separator, the catalogue is "content.txt" in it.
    void useDataFolder(const QString& folder);

    // --- Login and unlock ---
    // The key file as it is now; nothing when there is none (the first start).
    std::optional<KeyFileContents> readKeyFile() const;
    // What a typed password opens in `stored`, by StoredFormOfPassword. The
    // caller wipes the result's key sequence; `typed` is wiped.
    Unlocked unlock(const KeyFileContents& stored, QString& typed) const;
    // A renewal of the key cut short: finishes it with whichever key file is
    // in place and replaces `keySequence` by the one that now holds. The note
    // to show, or nothing when no renewal was pending.
    std::optional<QString> finishPendingRenewal(QByteArray& keySequence) const;
    // Takes a login into the run: role, key sequence (wiped from `unlocked`),
    // the key file's format and digest (read anew when `renewed`).
    void takeLogin(Unlocked& unlocked, const KeyFileContents& stored, bool renewed = false);
    // Whether the run's role may run `command`.
    bool mayRun(Command command) const { return MayRun(AccessRole(Role), command); }
    // Whether a typed password opens the locked run: the key file now must
    // give the run's role for it and hold the run's key sequence. `typed` is wiped.
    UnlockResult checkUnlock(QString& typed) const;

    // --- Key mark checks (documents/key_mark.h) ---
    // The data folder belongs to the run's key file (at the login, and for a
    // folder chosen at run time); throws otherwise.
    void checkKeyMark(const QString& dataDir) const;
    void checkKeyMark() const { checkKeyMark(DataDir); }
    // Before every write into the data folder.
    void checkKeyMarkForWrite() const;

    // --- Renewing the key, changing the documents' format (documents/key_renewal.h) ---
    // What a renewal or a change of format would touch with the run's keys:
    // the data folders, the documents it can and cannot read.
    KeyRenewalPlan planKeyRenewal() const;
    // The key file a renewal writes: a new key sequence for `pass` in the
    // format the login read; for sealed documents also a new signing key, so
    // that an author who left cannot sign any more.
    RenewedKeyFile makeRenewedKeyFile(const Tpass& pass) const;
    // The key file a change of the documents' format writes: the key sequence
    // kept, protected at `cost` (that of the key file in force: this is no
    // password change), of version 2 with a new signing key for sealed
    // documents (format 2), of version 1 for documents of lines (format 1).
    RenewedKeyFile makeConvertedKeyFile(const Tpass& pass, int documentFormat, KeyDerivationCost cost) const;
    // Carries every document of `request` over to the keys of `renewed` and
    // writes the key file. Reads the run's state only, so it may run beside
    // the window; the run keeps its keys until takeRenewedKeyFile. Throws
    // FileError when it fails (the journal stays, the next login finishes it).
    KeyRenewalResult carryOver(const KeyRenewalRequest& request, const RenewedKeyFile& renewed) const;
    // From now on the run holds the key sequence, documents' format, signing
    // key and digest of the key file written; `renewed` is wiped.
    void takeRenewedKeyFile(RenewedKeyFile& renewed);
    // makeRenewedKeyFile, carryOver and takeRenewedKeyFile in one.
    KeyRenewalResult renewKey(const KeyRenewalRequest& request, const Tpass& pass);

    // --- Catalogue and documents ---
    // Reads the catalogue into CatalogueRead; its `unreadable` says why one
    // that exists could not be read.
    const Catalogue& loadCatalogue();
    // The entries a search walks, from the catalogue as read.
    SearchEntries searchEntries() const;
    // The tab captions of an entry's documents.
    QStringList entryDocuments(const QByteArray& file) const;
    // The path of a document named by its caption or name in the data folder.
    QString documentPath(const QString& name) const;
    // Where a document named `name` is shown from (documents/document_names.h).
    std::optional<QString> findDocument(const QString& name) const;
    // Reads and decrypts the document at `path` with the run's keys,
    // refusing one too large for the window; takes it as the shown document.
    // Throws DamagedDocumentError for a sealed document that does not check.
    ReadDocument showDocument(const QString& path);
    // The bytes that store a text as the shown document (CurrentFile), with the run's keys.
    QByteArray encrypt(const DocumentText& text) const { return encrypt(text, CurrentFile); }
    // The bytes that store a text at `path`: a sealed document names the file it is saved as.
    QByteArray encrypt(const DocumentText& text, const QString& path) const;
    // Makes the new empty document `path` in the run's format, never over
    // an existing file (FileExistsError).
    void createEmptyDocument(const QString& path) const;
    // Renames the document `from` to `to`, never over an existing file; false
    // when it could not be done. A sealed document names the file it was
    // saved as, so it is written anew under its new name and the old file
    // removed, only while it still holds what was read. Throws
    // DamagedDocumentError for one that does not check, FileError otherwise.
    bool renameDocument(const QString& from, const QString& to) const;
    // What a password change keeps of a key file of version 2: the
    // documents' format and the signing seed of this login; nothing for version 1.
    std::optional<DocumentSigning> signingToKeep() const;

private:
    // After a renewal or a change of format that a login finished: the
    // documents' format and signing key of the key file now in place.
    void takeFormatOfKeyFileInPlace();
};

}  // namespace zh
