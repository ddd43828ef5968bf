#pragma once
// The error a file operation raises. Its text (UTF-8) is shown to the user as it is.

#include <QString>

#include <stdexcept>
#include <string>

namespace zh {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // osError: the operating system's error number (errno), 0 when there is none.
    FileError(const QString& text, int osError)
        : std::runtime_error(text.toStdString()), osError_(osError) {}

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

}  // namespace zh
