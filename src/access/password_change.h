#pragma once
// The password change without its dialog: what the dialog starts with, the
// test of the new passwords, and the write of the key file. The password
// dialog and the command-line companion both run it.

#include "access/key_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace zh {

struct PasswordChangeStart {
    Tpass pass;                // a plain file's passwords; empty otherwise
    QByteArray keySequence;    // the key sequence in force from now on
    bool renew = false;        // a new key sequence is made: the first start
    bool fileMissing = false;  // the key file vanished; it is written anew from keySequence
    KeyFileFormat format = KeyFileFormat::Plain;  // the format written
    // A protected file's slots. Its passwords are not known, so the fields
    // start empty, and a field left empty keeps its slot.
    std::optional<ProtectedKeyFile> kept;
    // The cost of a protected file written with a fresh salt; tests lower it.
    KeyDerivationCost newFileCost = kDefaultKeyDerivationCost;
    // The digest of the key file read (KeyFileContents); empty when there was none.
    QByteArray readDigest;
    // A protected file of version 2: its documents' format and the signing
    // seed the login opened, sealed again into the author and administrator
    // slots, so that the file keeps its version. The holder wipes the seed.
    std::optional<DocumentSigning> signing;

    bool emptyKeepsSlot() const { return kept.has_value(); }
};

// Reads the key file anew. Without one, the fields start empty; the key
// sequence is renewed only when none was loaded in this run (the first
// start, loginFormat empty). Once one was loaded, every document depends on
// it, so it is written back whether or not the file is still there, in the
// format the login read. A plain file gives its passwords and key sequence;
// a protected file keeps the key sequence in force and offers its slots, but
// only while it is byte for byte the file the login read (`loginDigest`, the
// digest of KeyFileContents): nothing can check what a slot holds without its
// password, and a file that another wrote since may seal another key
// sequence. Otherwise all three passwords must be given anew.
// Throws KeyFileError when the key file cannot be read.
PasswordChangeStart BeginPasswordChange(const QString& keyFilePath, QByteArrayView keySequenceInForce,
                                        std::optional<KeyFileFormat> loginFormat,
                                        const QByteArray& loginDigest);

// Whether the key file changed since BeginPasswordChange read it: other
// bytes, or a file where there was none. One that vanished since is written
// anew, as when it was missing from the start. Throws KeyFileError when it
// cannot be read.
bool KeyFileChangedSince(const QString& keyFilePath, const PasswordChangeStart& start);
// The question before writing over such a change.
QString KeyFileChangedQuestion(const QString& keyFilePath);

// The dialog's line when the key file vanished while the program ran.
QString KeyFileMissingNote();
// The dialog's line on a protected file, whose passwords are not shown.
QString EmptyFieldKeepsSlotNote();

// Why the three new passwords cannot be stored, or nothing when they can:
// none may be empty (unless an empty one keeps its slot), none longer than
// 255 bytes.
std::optional<QString> NewPasswordsProblem(const Tpass& pass, bool emptyKeepsSlot = false);

// The refusal of a password with a character that Windows-1252 cannot hold.
// The character is not named: it is part of a secret.
QString PasswordCharacterMessage();

// The one test of newly typed passwords, run by the password dialog and the
// command line: the passwords (read, author, administrator) as the bytes
// stored, with the reason they cannot be stored, if any: an empty one (unless
// an empty one keeps its slot), a character that Windows-1252 cannot hold, or
// more than 255 bytes. On a problem no bytes are kept.
struct TypedPasswords {
    Tpass pass;
    std::optional<QString> problem;
};
TypedPasswords EncodeNewPasswords(QStringView read, QStringView author, QStringView administrator,
                                  bool emptyKeepsSlot = false);

// Tests the passwords (throwing KeyFileError with the problem's text) and
// writes the key file in start.format, after a backup of the file it
// replaces (access/key_file_backups.h). Written protected, the key file's
// plain backups are removed, and `removedPlainBackups` gets their paths.
// Returns the key sequence in force afterwards.
QByteArray CommitPasswordChange(const QString& keyFilePath, const Tpass& pass,
                                const PasswordChangeStart& start, QStringList* removedPlainBackups = nullptr);

}  // namespace zh
