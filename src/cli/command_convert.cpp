// convert: the documents sealed (signed by the authors) or back to documents
// of lines, with the key sequence kept.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/text_encoding.h"
#include "platform/secret_bytes.h"

#include "documents/key_renewal.h"

#include <QDir>

#include <array>

namespace zh::cli {

namespace {

int FormatOperand(const QString& typed)
{
    if (typed == QLatin1String("1") || typed == QLatin1String("2"))
        return typed.toInt();
    throw CliError(ExitCode::Usage,
                   QStringLiteral("convert braucht --format 2 (versiegelt) oder --format 1 "
                                  "(ohne Siegel)."));
}

// The three passwords in force, each checked against its slot: sealing the
// signing key into the author's and administrator's slots needs them, and a
// conversion is no password change.
Tpass AskPasswordsInForce(PasswordInput& input, const KeyFileContents& stored, const QString& keyFile)
{
    static constexpr std::array<const char*, 3> kPrompts{
        "Passwort Lesen:", "Passwort Autor:", "Passwort Admin:"};
    Tpass pass;
    for (int slot = 1; slot <= 3; ++slot) {
        std::string typed = input.ask(QString::fromUtf8(kPrompts[std::size_t(slot - 1)]));
        std::optional<QString> text = DecodeUtf8(QByteArrayView(typed.data(), qsizetype(typed.size())));
        WipeSecret(typed);
        std::optional<QByteArray> password = text ? StoredFormOfPassword(*text) : std::nullopt;
        if (text)
            WipeSecret(*text);
        Unlocked unlocked;
        if (password)
            unlocked = UnlockKeyFile(stored, *password, keyFile);
        WipeSecret(unlocked.keySequence);
        WipeSecret(unlocked.signingSeed);
        if (!password || int(unlocked.role) != slot) {
            if (password)
                WipeSecret(*password);
            pass.wipe();
            throw CliError(ExitCode::AccessDenied,
                           QStringLiteral("Das %1 öffnet die Schlüsseldatei nicht; es wurde nichts geändert.")
                               .arg(QString::fromUtf8(kPrompts[std::size_t(slot - 1)]).chopped(1)));
        }
        pass.slot(slot) = std::move(*password);
    }
    return pass;
}

}  // namespace

void RunConvert(CommandContext& context)
{
    Session& session = context.session;
    const int format = FormatOperand(context.arguments.format);
    // Refused before anything is asked, so that a script learns it at once.
    context.passwords.requireConfirmable(QStringLiteral("convert"), context.arguments.yes);
    const std::unique_ptr<Login> login =
        LogInToDataFolder(session, context.passwords, Command::ChangePasswords);
    if (login->stored().format() != KeyFileFormat::Protected)
        throw CliError(ExitCode::Error,
                       QStringLiteral("Versiegelte Dokumente brauchen eine geschützte Schlüsseldatei; "
                                      "\"zettelhort-cli protect\" schreibt %1 geschützt.")
                           .arg(QDir::toNativeSeparators(session.KeyFile)));
    if (session.DocumentFormat == format) {
        WriteErr(QStringLiteral("Die Dokumente sind schon %1 gespeichert; es wurde nichts geändert.\n")
                     .arg(format == 2 ? QStringLiteral("versiegelt") : QStringLiteral("ohne Siegel")));
        return;
    }
    Tpass pass = AskPasswordsInForce(context.passwords, login->stored(), session.KeyFile);

    const KeyRenewalPlan plan = session.planKeyRenewal();
    WriteErr(plan.text(format));
    if (!context.arguments.yes &&
        !context.passwords.confirm(FormatChangeQuestion(format) + QStringLiteral(" [j/N]"))) {
        pass.wipe();
        throw CliError(ExitCode::Error,
                       QStringLiteral("Abgebrochen; Schlüsseldatei und Dokumente bleiben, wie sie sind."));
    }

    RenewedKeyFile converted;
    KeyRenewalResult result;
    try {
        converted = session.makeConvertedKeyFile(pass, format, login->stored().protectedFile->cost);
        // The key sequence stays, so the key-file backups stay too: they open the same documents.
        result = session.carryOver(plan.request(false), converted);
    } catch (...) {
        pass.wipe();
        converted.wipe();
        throw;
    }
    pass.wipe();
    session.takeRenewedKeyFile(converted);
    WriteErr(
        FormatChangeDoneText(result, plan.survey.unreadable + result.unreadable, session.KeyFile, format));
}

}  // namespace zh::cli
