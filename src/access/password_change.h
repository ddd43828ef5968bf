#pragma once
// The password change without its dialog: what the dialog starts with, the
// test of the new passwords, and the write of the key file. The password
// dialog and the command-line companion both run it.

#include "access/key_file.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace zh {

struct PasswordChangeStart {
    Tpass pass;              // the stored passwords; empty without a key file
    QByteArray keySequence;  // the key sequence in force from now on
    bool renew = false;      // a new key sequence is made: the first start
    bool fileMissing = false;  // the key file vanished; it is written anew from keySequence
};

// Reads the key file anew. Without one, the fields start empty; the key
// sequence is renewed only when none was loaded in this run (the first
// start). Once one was loaded, every document depends on it, so it is
// written back whether or not the file is still there.
// Throws KeyFileError when the key file cannot be read.
PasswordChangeStart BeginPasswordChange(const QString& keyFilePath,
                                        const QByteArray& keySequenceInForce,
                                        bool keySequenceLoaded);

// The dialog's line when the key file vanished while the program ran.
QString KeyFileMissingNote();

// Why the three new passwords cannot be stored, or nothing when they can:
// none may be empty, none longer than 255 bytes.
std::optional<QString> NewPasswordsProblem(const Tpass& pass);

// The typed passwords (read, author, administrator) as the bytes stored, with
// the reason they cannot be stored, if any: an empty one, a character that
// Windows-1252 cannot hold, or more than 255 bytes.
struct TypedPasswords {
    Tpass pass;
    std::optional<QString> problem;
};
TypedPasswords EncodeNewPasswords(QStringView read, QStringView author, QStringView administrator);

// Tests the passwords (throwing KeyFileError with the problem's text) and
// writes the key file. Returns the key sequence in force afterwards.
QByteArray CommitPasswordChange(const QString& keyFilePath, const Tpass& pass,
                                const QByteArray& keySequence, bool renew);

}  // namespace zh
