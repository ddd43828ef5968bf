#pragma once
// The three new passwords that passwd, unprotect and rekey ask for.

#include "access/key_file.h"
#include "cli/password_input.h"

namespace zh::cli {

// Asks the read, author and administrator passwords, in this order, and
// refuses what the key file cannot hold before anything is written (CliError).
// Then tells on standard error how strong each is for a key file of `format`
// (access/password_strength.h), warning without refusing.
Tpass AskNewPasswords(PasswordInput& input, KeyFileFormat format);

}  // namespace zh::cli
