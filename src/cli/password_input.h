#pragma once
// Reading passwords: from the terminal without echo, or line by line from
// standard input (--password-stdin). Never from the command line.
// Every returned password is the line as typed (UTF-8), without its line break;
// the caller wipes it when done (access/secret_bytes.h).

#include <QString>

#include <string>

namespace zh::cli {

class PasswordInput {
public:
    explicit PasswordInput(bool fromStdin) : fromStdin_(fromStdin) {}

    // Asks once. Throws CliError when there is no terminal to ask on, or when
    // standard input ends before the line begins.
    std::string ask(const QString& prompt);

    // A new password: on a terminal asked twice, and asked again while the two
    // differ; from standard input read once.
    std::string askNew(const QString& prompt);

    // Whether standard input is a terminal, on which a question can be asked.
    bool onTerminal() const;
    // Asks a yes-or-no question on the terminal, answered with echo; only
    // "j" or "ja" is a yes. Throws CliError without a terminal.
    bool confirm(const QString& question);
    // Refuses (ExitCode::Usage) a command that would have to ask, when there
    // is no terminal and `yes` (its option --yes) was not given.
    void requireConfirmable(const QString& command, bool yes) const;

private:
    bool fromStdin_;
};

}  // namespace zh::cli
