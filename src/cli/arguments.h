#pragma once
// The command line of zettelhort-cli: one command, its operands and options.
// Options may stand before or after the command; "--" ends the options.
// No option takes a password: passwords come from the terminal or stdin only.

#include "cli/cli_error.h"

#include <QString>
#include <QStringList>

namespace zh::cli {

struct CommandRow;  // cli/command_table.h

// What the two-level commands entry and heading do.
enum class CatalogueAction {
    None,
    Add,
    Rename,
    Remove
};

struct Arguments {
    const CommandRow* command = nullptr;  // nullptr: none given
    bool help = false;
    bool version = false;
    QString programDir;  // empty: the folder of the executable
    QString dataDir;     // empty: from the settings file
    bool passwordStdin = false;
    bool raw = false;              // show, import
    bool deleteSource = false;     // import
    bool protectedFormat = false;  // init --protected
    bool yes = false;           // unprotect, rekey, convert, heading remove --yes: no question on a terminal
    bool keepCopy = false;      // resolve --keep-copy
    bool keepOriginal = false;  // resolve --keep-original
    bool numbers = false;       // tree --numbers: headings' letters and entries' numbers
    bool digest = false;        // show --digest: the stored bytes' SHA-1 on standard error
    bool digestOnly = false;    // show --digest-only: the SHA-1 alone, on standard output
    QString expectDigest;       // write --expect-digest: empty when not given
    QString expectedCaption;    // entry rename/remove --caption
    CatalogueAction action = CatalogueAction::None;  // entry, heading
    // generate: the numbers as typed (checked by the command), empty when not given.
    QString length;
    QString words;
    QString count;
    bool noLookalikes = false;
    QString format;  // convert --format: as typed, checked by the command
    QStringList operands;
};

// Wrong usage; names the command (possibly none) whose usage text to show.
class UsageError : public CliError {
public:
    UsageError(const CommandRow* command, const QString& message)
        : CliError(ExitCode::Usage, message)
        , command_(command)
    {
    }
    const CommandRow* command() const { return command_; }

private:
    const CommandRow* command_;
};

}  // namespace zh::cli
