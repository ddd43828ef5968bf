// init and passwd: the three passwords, asked and stored in the key file.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "platform/secret_bytes.h"

#include "access/password_change.h"

#include <QDir>

namespace zh::cli {

namespace {

// Asks the read, author and administrator passwords, in this order, and
// refuses what the key file cannot hold before anything is written.
Tpass AskNewPasswords(PasswordInput& input)
{
    static const char* const kPrompts[] = {"Lesen:", "Autor:", "Admin:"};
    Tpass pass;
    for (int slot = 1; slot <= 3; ++slot) {
        std::string typed = input.askNew(QString::fromLatin1(kPrompts[slot - 1]));
        std::optional<QByteArray> stored = StoredFormOfPassword(typed);
        WipeSecret(typed);
        if (!stored) {
            pass.wipe();
            // The character itself is not named: it is part of a secret.
            throw CliError(ExitCode::Error,
                           QStringLiteral("Das Passwort \"%1\" enthält ein Zeichen, das es im Zeichensatz "
                                          "Windows-1252 nicht gibt.")
                               .arg(QString::fromLatin1(kPrompts[slot - 1]).chopped(1)));
        }
        pass.slot(slot) = std::move(*stored);
    }
    if (const std::optional<QString> problem = NewPasswordsProblem(pass)) {
        pass.wipe();
        throw CliError(ExitCode::Error, *problem);
    }
    return pass;
}

void StorePasswords(const QString& keyFile, Tpass& pass, const QByteArray& keySequence, bool renew)
{
    try {
        QByteArray inForce = CommitPasswordChange(keyFile, pass, keySequence, renew);
        WipeSecret(inForce);
    } catch (...) {
        pass.wipe();
        throw;
    }
    pass.wipe();
}

}  // namespace

void RunInit(CommandContext& context)
{
    const QString& keyFile = context.where.keyFile;
    if (!KeyFileMissing(keyFile))
        throw CliError(ExitCode::Error,
                       QStringLiteral("Die Schlüsseldatei %1 gibt es schon; neue Passwörter setzt "
                                      "\"zettelhort-cli passwd\".")
                           .arg(QDir::toNativeSeparators(keyFile)));
    Tpass pass = AskNewPasswords(context.passwords);
    StorePasswords(keyFile, pass, QByteArray(), true);
}

void RunPasswd(CommandContext& context)
{
    const std::unique_ptr<Login> login = LogIn(context.where.keyFile, context.passwords, Command::ChangePasswords);
    Tpass pass = AskNewPasswords(context.passwords);
    // The key sequence stays, so every document stays readable.
    StorePasswords(context.where.keyFile, pass, login->keySequence(), false);
}

}  // namespace zh::cli
