#pragma once
// How a command of zettelhort-cli starts its session (session/session.h):
// where the files lie, and the login on the terminal that gives the role.
// The state itself lives in the session, as in the window.

#include "access/key_file.h"
#include "access/roles.h"
#include "cli/arguments.h"
#include "cli/password_input.h"
#include "session/session.h"

#include <memory>

namespace zh::cli {

// The program folder is --program-dir, or the folder of zettelhort-cli; the
// data directory is --data-dir, or from the settings file as the program
// reads it (the reason for defaults on standard error).
Session StartSession(const Arguments& arguments);

// The key file as the login read it (a plain file's passwords included),
// which the password commands write again; wiped when it goes.
class Login {
public:
    explicit Login(KeyFileContents stored);
    ~Login();
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;

    const KeyFileContents& stored() const { return stored_; }

private:
    KeyFileContents stored_;
};

// Reads the key file, asks for one password and takes the role it matches
// into the session, as the window's login does. Throws CliError:
// ExitCode::Error without a key file, ExitCode::AccessDenied for a wrong
// password or a role below the one `command` needs.
std::unique_ptr<Login> LogIn(Session& session, PasswordInput& input, Command command);
// LogIn, then the data folder's key mark (documents/key_mark.h): a key file
// that is not the folder's is refused (ExitCode::Error) instead of showing garbage.
std::unique_ptr<Login> LogInToDataFolder(Session& session, PasswordInput& input, Command command);
// The same for a command that writes into the data folder: its key mark is
// required (written first where the folder has none and may get one).
std::unique_ptr<Login> LogInToWrite(Session& session, PasswordInput& input, Command command);

}  // namespace zh::cli
