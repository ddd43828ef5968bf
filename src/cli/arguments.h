#pragma once
// The command line of zettelhort-cli: one command, its operands and options.
// Options may stand before or after the command; "--" ends the options.
// No option takes a password: passwords come from the terminal or stdin only.

#include "cli/cli_error.h"

#include <QString>
#include <QStringList>

namespace zh::cli {

enum class CliCommand {
    None,
    Init,
    Tree,
    Show,
    Import,
    Passwd,
    Protect,
    Unprotect,
    Search,
    Backups,
    Restore,
    Rekey
};

struct Arguments {
    CliCommand command = CliCommand::None;
    bool help = false;
    bool version = false;
    QString programDir;  // empty: the folder of the executable
    QString dataDir;     // empty: from the settings file
    bool passwordStdin = false;
    bool raw = false;              // show, import
    bool deleteSource = false;     // import
    bool protectedFormat = false;  // init --protected
    bool yes = false;              // unprotect, rekey --yes: no question on a terminal
    QStringList operands;
};

// Wrong usage; names the command (possibly None) whose usage text to show.
class UsageError : public CliError {
public:
    UsageError(CliCommand command, const QString& message)
        : CliError(ExitCode::Usage, message)
        , command_(command)
    {
    }
    CliCommand command() const { return command_; }

private:
    CliCommand command_;
};

// arguments: without the program name. Throws UsageError.
Arguments ParseArguments(const QStringList& arguments);

QString CommandName(CliCommand command);

}  // namespace zh::cli
