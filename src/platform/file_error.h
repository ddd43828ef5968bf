#pragma once
// The error a file operation raises. Its text (UTF-8) is shown to the user as it is.
//
// How the program reports what goes wrong, in every layer:
// - An I/O failure (a file that cannot be read, written, replaced or found)
//   throws FileError or one of its subclasses (FileExistsError here,
//   KeyFileError for the key file). Windows and the command line catch it
//   and show text() as it is. A file too large for the window to show is
//   such a failure of the file's contents.
// - The system failing the program where no file is to blame (the
//   cryptography library does not start) throws SystemError, shown the same way.
// - Input the user may not store (an empty password, a character that
//   Windows-1252 cannot hold, a name that is no file name) is refused by a
//   function that returns the German message, std::optional<QString>, empty
//   when the input is fine. The caller shows it and writes nothing. Such a
//   refusal is never an exception carrying German text.
// - A call the caller should never have made (a line break handed to the INI
//   writer, a bound out of range) throws std::invalid_argument or
//   std::logic_error with an English text for the developer; no user sees it,
//   since the windows and the command line refuse such input first.

#include <QString>

#include <stdexcept>
#include <string>

namespace zh {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // osError: the operating system's error number (errno), 0 when there is none.
    FileError(const QString& text, int osError) : std::runtime_error(text.toStdString()), osError_(osError) {}

    QString text() const { return QString::fromUtf8(what()); }
    int osError() const { return osError_; }

private:
    int osError_ = 0;
};

// A new file was to be made where a file (or a link) already is; nothing was written.
class FileExistsError : public FileError {
public:
    using FileError::FileError;
};

// The system cannot give what the program needs, no file being at fault.
class SystemError : public FileError {
public:
    using FileError::FileError;
};

}  // namespace zh
