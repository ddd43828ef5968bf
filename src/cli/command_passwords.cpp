// init, passwd, protect and unprotect: the three passwords, asked and stored
// in the key file, plain or protected.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/new_passwords.h"
#include "cli/output.h"
#include "cli/text_encoding.h"
#include "platform/secret_bytes.h"

#include "access/key_file_backups.h"
#include "access/password_change.h"
#include "access/password_strength.h"

#include <QDir>

#include <array>

namespace zh::cli {

void TellRemovedBackups(const QStringList& removed)
{
    if (!removed.isEmpty())
        WriteErr(PlainKeyFileBackupsRemovedMessage(removed) + QStringLiteral(".\n"));
}

namespace {

// One line a password, then what the figures mean. No line holds ": ", which
// ends a prompt on the terminal.
void TellStrength(const std::array<QString, 3>& typed, KeyFileFormat format)
{
    static const char* const kRoles[] = {"Lesen", "Autor", "Admin"};
    QString lines;
    for (std::size_t i = 0; i < typed.size(); ++i)
        lines += QStringLiteral("Stärke %1 – %2\n")
                     .arg(QLatin1String(kRoles[i]), StrengthLine(PasswordStrengthBits(typed[i], format)));
    WriteErr(lines + StrengthNote(format) + u'\n');
}

}  // namespace

// Asks the read, author and administrator passwords, in this order, and
// refuses what the key file cannot hold before anything is written.
Tpass AskNewPasswords(PasswordInput& input, KeyFileFormat format)
{
    static const char* const kPrompts[] = {"Lesen:", "Autor:", "Admin:"};
    std::array<QString, 3> typed;
    const auto wipeTyped = [&typed] {
        for (QString& text : typed)
            WipeSecret(text);
    };
    for (std::size_t i = 0; i < typed.size(); ++i) {
        std::string answer = input.askNew(QString::fromLatin1(kPrompts[i]));
        std::optional<QString> text = DecodeUtf8(QByteArrayView(answer.data(), qsizetype(answer.size())));
        WipeSecret(answer);
        if (!text) {
            wipeTyped();
            throw CliError(ExitCode::Error, PasswordCharacterMessage());
        }
        typed[i] = std::move(*text);
    }
    TypedPasswords encoded = EncodeNewPasswords(typed[0], typed[1], typed[2]);
    if (!encoded.problem)
        TellStrength(typed, format);
    wipeTyped();
    if (encoded.problem)
        throw CliError(ExitCode::Error, *encoded.problem);
    return std::move(encoded.pass);
}

namespace {

void StorePasswords(const QString& keyFile, Tpass& pass, PasswordChangeStart start)
{
    WipeOnExit wipeKeySequence(start.keySequence);
    QByteArray noSeed;
    WipeOnExit wipeSeed(start.signing ? start.signing->signingSeed : noSeed);
    QStringList removedBackups;
    try {
        QByteArray inForce = CommitPasswordChange(keyFile, pass, start, &removedBackups);
        WipeSecret(inForce);
    } catch (...) {
        pass.wipe();
        throw;
    }
    pass.wipe();
    TellRemovedBackups(removedBackups);
}

// What a password change of this login writes: its key sequence, in `format`.
PasswordChangeStart KeepingTheKeySequence(const Session& session, const Login& login, KeyFileFormat format)
{
    PasswordChangeStart start;
    start.keySequence = session.KeySequence.view().toByteArray();
    start.format = format;
    // A key file of version 2 keeps its version and signing key.
    if (IsKeyFileVersion2(login.stored()))
        start.signing =
            DocumentSigning{login.stored().documentFormat(), session.SigningSeed.view().toByteArray()};
    return start;
}

void RefuseFormat(const QString& keyFile, KeyFileFormat format, KeyFileFormat refused)
{
    if (format == refused)
        throw CliError(ExitCode::Error,
                       (refused == KeyFileFormat::Protected
                            ? QStringLiteral("Die Schlüsseldatei %1 ist schon geschützt.")
                            : QStringLiteral("Die Schlüsseldatei %1 ist nicht geschützt."))
                           .arg(QDir::toNativeSeparators(keyFile)));
}

}  // namespace

void RunInit(CommandContext& context)
{
    const QString& keyFile = context.session.KeyFile;
    if (const std::optional<QString> occupied = NoKeyFileThereMessage(keyFile))
        throw CliError(ExitCode::Error, *occupied);
    if (!KeyFileMissing(keyFile))
        throw CliError(ExitCode::Error,
                       QStringLiteral("Die Schlüsseldatei %1 gibt es schon; neue Passwörter setzt "
                                      "\"zettelhort-cli passwd\".")
                           .arg(QDir::toNativeSeparators(keyFile)));
    const KeyFileFormat format =
        context.arguments.protectedFormat ? KeyFileFormat::Protected : KeyFileFormat::Plain;
    Tpass pass = AskNewPasswords(context.passwords, format);
    PasswordChangeStart start;
    start.renew = true;
    start.format = format;
    StorePasswords(keyFile, pass, start);
}

void RunPasswd(CommandContext& context)
{
    const std::unique_ptr<Login> login = LogIn(context.session, context.passwords, Command::ChangePasswords);
    Tpass pass = AskNewPasswords(context.passwords, login->stored().format());
    // The key sequence stays, so every document stays readable; so does the format.
    StorePasswords(context.session.KeyFile, pass,
                   KeepingTheKeySequence(context.session, *login, login->stored().format()));
}

void RunProtect(CommandContext& context)
{
    const QString& keyFile = context.session.KeyFile;
    const std::unique_ptr<Login> login = LogIn(context.session, context.passwords, Command::ChangePasswords);
    if (login->stored().format() == KeyFileFormat::Protected) {
        // A protect ended after it replaced the key file may have left the plain backups.
        const QStringList removed = RemovePlainKeyFileBackups(keyFile);
        if (!removed.isEmpty()) {
            TellRemovedBackups(removed);
            return;
        }
    }
    RefuseFormat(keyFile, login->stored().format(), KeyFileFormat::Protected);
    // The plain file's passwords and key sequence, sealed.
    Tpass pass = login->stored().pass;
    StorePasswords(keyFile, pass, KeepingTheKeySequence(context.session, *login, KeyFileFormat::Protected));
}

void RunUnprotect(CommandContext& context)
{
    const QString& keyFile = context.session.KeyFile;
    // Refused before anything is asked, so that a script learns it at once.
    context.passwords.requireConfirmable(QStringLiteral("unprotect"), context.arguments.yes);
    const std::unique_ptr<Login> login = LogIn(context.session, context.passwords, Command::ChangePasswords);
    RefuseFormat(keyFile, login->stored().format(), KeyFileFormat::Plain);
    // A plain file can carry neither the signing key nor the documents' format.
    if (IsKeyFileVersion2(login->stored()))
        throw CliError(ExitCode::Error, SealedKeyFileStaysProtectedMessage(keyFile));
    // The slots hold no passwords: the three to store are asked as passwd asks them.
    Tpass pass = AskNewPasswords(context.passwords, KeyFileFormat::Plain);
    if (!context.arguments.yes &&
        !context.passwords.confirm(
            QStringLiteral("Die Schlüsseldatei wird ungeschützt geschrieben: Wer sie lesen kann, kennt dann "
                           "alle Passwörter und kann jedes Dokument entschlüsseln. Fortfahren? [j/N]"))) {
        pass.wipe();
        throw CliError(ExitCode::Error, QStringLiteral("Abgebrochen; die Schlüsseldatei bleibt geschützt."));
    }
    StorePasswords(keyFile, pass, KeepingTheKeySequence(context.session, *login, KeyFileFormat::Plain));
}

}  // namespace zh::cli
