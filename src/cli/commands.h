#pragma once
// The commands of zettelhort-cli. Each returns normally when done and throws
// CliError (or FileError from the core) when it cannot finish.

#include "cli/arguments.h"
#include "cli/login.h"
#include "cli/password_input.h"

namespace zh::cli {

struct CommandContext {
    const Arguments& arguments;
    Session session;
    PasswordInput passwords;
};

// Says on standard error which plain backups of the key file were removed, if any.
void TellRemovedBackups(const QStringList& removed);

void RunInit(CommandContext& context);
void RunPasswd(CommandContext& context);
void RunProtect(CommandContext& context);
void RunUnprotect(CommandContext& context);
void RunTree(CommandContext& context);
void RunShow(CommandContext& context);
void RunImport(CommandContext& context);
void RunBackups(CommandContext& context);
void RunRestore(CommandContext& context);
void RunWrite(CommandContext& context);
void RunEntry(CommandContext& context);
void RunHeading(CommandContext& context);
void RunResolve(CommandContext& context);
void RunRekey(CommandContext& context);
void RunConvert(CommandContext& context);
// Reads no file and asks no password.
int RunGenerate(const Arguments& arguments);  // no login: nothing secret is read
// True when something was found.
bool RunSearch(CommandContext& context);

}  // namespace zh::cli
