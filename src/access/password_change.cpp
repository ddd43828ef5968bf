/*
 * Carries a password change from reading the stored key file to writing the new one.
 * BeginPasswordChange settles the format, the key sequence and whether slots can be kept;
 * EncodeNewPasswords turns typed text into the bytes to store; CommitPasswordChange tests those
 * bytes, takes a backup and writes. The commit does not compare digests, so a caller that wants to
 * notice a change made elsewhere must call KeyFileChangedSince before it.
 */
#include "access/password_change.h"

#include "access/key_file_backups.h"
#include "platform/cp1252.h"
#include "platform/secret_bytes.h"

#include <QDir>

#include <algorithm>

namespace zh {

namespace {

QString EmptyPasswordMessage()
{
    return QStringLiteral("Passwörter dürfen nicht leer sein!");
}

}  // namespace

PasswordChangeStart BeginPasswordChange(const QString& keyFilePath, QByteArrayView keySequenceInForce,
                                        std::optional<KeyFileFormat> loginFormat,
                                        const QByteArray& loginDigest)
{
    std::optional<KeyFileContents> stored = ReadKeyFile(keyFilePath);
    PasswordChangeStart start;
    if (!stored) {
        start.keySequence = keySequenceInForce.toByteArray();
        // No login in this run means no key sequence to preserve, so the commit makes a new one
        // and does not write start.keySequence.
        start.renew = !loginFormat;
        start.fileMissing = loginFormat.has_value();
        start.format = loginFormat.value_or(KeyFileFormat::Plain);
        return start;
    }
    start.format = stored->format();
    start.readDigest = stored->digest;
    if (stored->protectedFile) {
        start.keySequence = keySequenceInForce.toByteArray();
        // Without a login digest the slots are not offered, and all three passwords must then be
        // given.
        if (!loginDigest.isEmpty() && stored->digest == loginDigest)
            start.kept = std::move(stored->protectedFile);
        return start;
    }
    start.pass = std::move(stored->pass);
    start.keySequence = std::move(stored->keySequence);
    return start;
}

bool KeyFileChangedSince(const QString& keyFilePath, const PasswordChangeStart& start)
{
    const std::optional<QByteArray> now = KeyFileDigest(keyFilePath);
    // A file that appeared since has a digest while readDigest is empty, so it counts as changed;
    // a vanished file gives false.
    return now && *now != start.readDigest;
}

QString KeyFileChangedQuestion(const QString& keyFilePath)
{
    return QStringLiteral("Die Schlüsseldatei %1 wurde inzwischen anderswo geändert. Soll sie trotzdem mit "
                          "den eingegebenen Passwörtern überschrieben werden?")
        .arg(QDir::toNativeSeparators(keyFilePath));
}

QString KeyFileMissingNote()
{
    return QStringLiteral("Die Schlüsseldatei fehlte und wird neu geschrieben.");
}

QString EmptyFieldKeepsSlotNote()
{
    return QStringLiteral("Ein leeres Feld behält sein bisheriges Passwort.");
}

std::optional<QString> NewPasswordsProblem(const Tpass& pass, bool emptyKeepsSlot)
{
    for (const QByteArray& password : pass.Passwords) {
        if (password.isEmpty() && !emptyKeepsSlot)
            return EmptyPasswordMessage();
    }
    // A second loop, so that an empty password is reported before one that is too long, whatever
    // their slots.
    for (const QByteArray& password : pass.Passwords) {
        if (password.size() > kMaxKeyFileValueLength)
            return PasswordTooLongMessage();
    }
    return std::nullopt;
}

QString PasswordCharacterMessage()
{
    return QStringLiteral("Passwörter dürfen nur Zeichen des Zeichensatzes Windows-1252 enthalten!");
}

TypedPasswords EncodeNewPasswords(QStringView read, QStringView author, QStringView administrator,
                                  bool emptyKeepsSlot)
{
    TypedPasswords result;
    const std::array<QStringView, 3> typed = {read, author, administrator};
    // Tested before encoding, so an empty field is reported ahead of an unsuitable character in
    // another field.
    if (!emptyKeepsSlot &&
        std::any_of(typed.begin(), typed.end(), [](QStringView text) { return text.isEmpty(); })) {
        result.problem = EmptyPasswordMessage();
        return result;
    }
    for (std::size_t i = 0; i < typed.size(); ++i) {
        Cp1252Encoding encoded = EncodeCp1252(typed[i]);
        if (!encoded.ok()) {
            // Earlier fields are already encoded: when the third fails, the first two hold bytes
            // that must be wiped.
            result.pass.wipe();
            result.problem = PasswordCharacterMessage();
            return result;
        }
        result.pass.Passwords[i] = std::move(encoded.bytes);
    }
    result.problem = NewPasswordsProblem(result.pass, emptyKeepsSlot);
    if (result.problem)
        result.pass.wipe();
    return result;
}

QByteArray CommitPasswordChange(const QString& keyFilePath, const Tpass& pass,
                                const PasswordChangeStart& start, QStringList* removedPlainBackups)
{
    // Tested before the backup and the write, so a refused password leaves the disk untouched.
    if (const std::optional<QString> problem = NewPasswordsProblem(pass, start.emptyKeepsSlot()))
        throw KeyFileError(*problem, 0);
    // The backup goes again when the write fails, so no older one is lost.
    PendingBackup backup =
        BackupKeyFileBeforeReplace(keyFilePath, start.format, KeyFileBackupPolicy(keyFilePath));
    if (start.format == KeyFileFormat::Plain) {
        QByteArray keySequence = WriteKeyFile(keyFilePath, pass, start.keySequence, start.renew);
        backup.keep();
        return keySequence;
    }

    QByteArray keySequence = start.renew ? NewKeySequence() : start.keySequence;
    try {
        // An empty password gets this far only when start.kept holds the slots it stands for.
        WriteProtectedKeyFile(
            keyFilePath,
            SealKeySequence(keySequence, pass, start.kept, keyFilePath, start.newFileCost, start.signing));
    } catch (...) {
        // A sequence that was not renewed is still in force and must survive the failed write.
        if (start.renew)
            WipeSecret(keySequence);
        throw;
    }
    // The new key file is in place from here on, so its predecessor's backup is made permanent
    // before plain copies are removed.
    backup.keep();
    // A plain copy would give away what the protected file hides.
    const QStringList removed = RemovePlainKeyFileBackups(keyFilePath);
    if (removedPlainBackups)
        *removedPlainBackups = removed;
    return keySequence;
}

}  // namespace zh
