#pragma once
// How a command ends when it cannot finish: the exit code and the message for
// standard error. Errors of the file layer (FileError) end with ExitCode::Error.

#include <QString>

#include <stdexcept>

namespace zh::cli {

enum ExitCode : int {
    Done = 0,
    Error = 1,         // message on standard error
    Usage = 2,         // message and the usage text on standard error
    AccessDenied = 3,  // wrong password, or the command needs a higher role
    NothingFound = 1,  // search: no line and no caption holds the text
};

class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const QString& message)
        : std::runtime_error(message.toStdString())
        , code_(code)
        , message_(message)
    {
    }

    ExitCode code() const { return code_; }
    const QString& message() const { return message_; }

private:
    ExitCode code_;
    QString message_;
};

}  // namespace zh::cli
