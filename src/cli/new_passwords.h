#pragma once
// The three new passwords that passwd, unprotect and rekey ask for.

#include "access/key_file.h"
#include "cli/password_input.h"

namespace zh::cli {

// Asks the read, author and administrator passwords, in this order, and
// refuses what the key file cannot hold before anything is written (CliError).
Tpass AskNewPasswords(PasswordInput& input);

}  // namespace zh::cli
