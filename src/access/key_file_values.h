#pragma once
// What both key-file formats share (key_file.h, protected_key_file.h): the
// three passwords, the key file's error, and the limit of a stored value.

#include "platform/file_error.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace zh {

// The passwords in slots 1 to 3: read, author, administrator. The slot
// number is the role the password gives at login.
struct Tpass {
    std::array<QByteArray, 3> Passwords;

    QByteArray& slot(int i) { return Passwords.at(std::size_t(i - 1)); }
    const QByteArray& slot(int i) const { return Passwords.at(std::size_t(i - 1)); }

    // Overwrites the passwords this record alone holds, then empties them.
    void wipe();
};

// The key file's errors, with the texts the user sees: "Versuch hinter dem
// Dateiende zu lesen", "Dateizugriff verweigert", "Zu wenig Speicherplatz",
// "E/A-Fehler <number>", the refusal of a path that is no regular file or of
// a file too large to be a key file, and the refusal of a value too long to store.
class KeyFileError : public FileError {
public:
    using FileError::FileError;
};

// A value's length is stored in one byte.
inline constexpr int kMaxKeyFileValueLength = 255;
// The refusal of a password longer than kMaxKeyFileValueLength bytes.
QString PasswordTooLongMessage();
// The refusal of a key sequence longer than kMaxKeyFileValueLength bytes.
QString KeySequenceTooLongMessage();

}  // namespace zh
