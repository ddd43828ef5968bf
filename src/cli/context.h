#pragma once
// What every command works with: where the files lie, how passwords are read,
// and the login that gives the role.

#include "access/key_file.h"
#include "access/roles.h"
#include "access/secure_memory.h"
#include "cli/arguments.h"
#include "cli/password_input.h"
#include "documents/document_keys.h"
#include "platform/secret_bytes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace zh::cli {

struct Locations {
    QString programFolder;  // ends with the separator
    QString keyFile;        // zettelhort.ovl in the program folder
    QString dataDir;        // ends with the separator
    QString catalogueFile;  // dataDir + "content.txt"
    int backupsKept = 3;    // [Optionen] Sicherungen of the settings file
};

// The program folder is --program-dir, or the folder of zettelhort-cli; the
// data directory is --data-dir, or from the settings file as the program reads it.
Locations FindLocations(const Arguments& arguments);

// A successful login. The key sequence is kept out of swap where the system
// allows, and wiped when the object goes.
class Login {
public:
    Login(AccessRole role, QByteArray keySequence, KeyFileContents stored, QByteArray signingSeed = {});
    ~Login();
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;

    AccessRole role() const { return role_; }
    QByteArrayView keySequence() const { return keySequence_.view(); }
    // The key file as read; a plain file's passwords included.
    const KeyFileContents& stored() const { return stored_; }
    // What documents are read and written with, in the key file's format.
    DocumentKeys documentKeys() const
    {
        return {keySequence(), stored_.documentFormat(), stored_.signingPublicKey(), signingSeed_.view()};
    }

private:
    AccessRole role_;
    LockedSecret keySequence_;
    LockedSecret signingSeed_;  // the sealed format: an author's or administrator's signing seed
    KeyFileContents stored_;
};

// Reads the key file, asks for one password and gives the role it matches,
// as the program's login does. Throws CliError: ExitCode::Error without a
// key file, ExitCode::AccessDenied for a wrong password or a role below the
// one `command` needs.
std::unique_ptr<Login> LogIn(const QString& keyFile, PasswordInput& input, Command command);
// LogIn, then the data folder's key mark (documents/key_mark.h): a key file
// that is not the folder's is refused (ExitCode::Error) instead of showing garbage.
std::unique_ptr<Login> LogInToDataFolder(const Locations& where, PasswordInput& input, Command command);
// The same for a command that writes into the data folder: its key mark is
// required (written first where the folder has none and may get one).
std::unique_ptr<Login> LogInToWrite(const Locations& where, PasswordInput& input, Command command);

// A typed password (UTF-8) as the key file holds it (Windows-1252). Nothing
// when it is no UTF-8 or holds a character Windows-1252 cannot.
std::optional<QByteArray> StoredFormOfPassword(const std::string& typed);

}  // namespace zh::cli
