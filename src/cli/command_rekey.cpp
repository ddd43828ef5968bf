// rekey: a new key sequence and three new passwords, and every readable
// document re-encrypted under the new key.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/new_passwords.h"
#include "cli/output.h"

#include "access/renewed_key_file.h"
#include "catalogue/renewal_scope.h"
#include "documents/key_renewal.h"


namespace zh::cli {

namespace {

// Asks on the terminal, or takes --yes; false means: stop.
bool Confirmed(CommandContext& context, const QString& question)
{
    return context.arguments.yes || context.passwords.confirm(question + QStringLiteral(" [j/N]"));
}

}  // namespace

void RunRekey(CommandContext& context)
{
    const Locations& where = context.where;
    // Refused before anything is asked, so that a script learns it at once.
    if (!context.arguments.yes && !context.passwords.onTerminal())
        throw CliError(ExitCode::Usage,
                       QStringLiteral("rekey fragt am Terminal nach einer Bestätigung; ohne Terminal "
                                      "braucht es die Option --yes."));
    const std::unique_ptr<Login> login = LogInToDataFolder(where, context.passwords, Command::ChangePasswords);
    // A renewal writes documents of lines and a key file of version 1: not for sealed documents yet.
    if (IsKeyFileVersion2(login->stored()))
        throw CliError(ExitCode::Error, KeyFileVersion2NotYetMessage(where.keyFile));
    // All three anew: a kept slot would still open to the old key sequence.
    Tpass pass = AskNewPasswords(context.passwords, login->stored().format());

    const KeyRenewalPlan plan =
        PlanKeyRenewal(where.keyFile, where.dataDir, where.catalogueFile, login->keySequence());
    WriteErr(plan.text());
    const bool removeBackups = !plan.asksAboutBackups() || Confirmed(context, RemoveKeyFileBackupsQuestion());
    if (!Confirmed(context, RenewalQuestion())) {
        pass.wipe();
        throw CliError(ExitCode::Error, QStringLiteral("Abgebrochen; Schlüssel und Dokumente bleiben, wie sie sind."));
    }

    RenewedKeyFile renewed;
    try {
        renewed = MakeRenewedKeyFile(pass, login->stored().format(), where.keyFile);
    } catch (...) {
        pass.wipe();
        throw;
    }
    pass.wipe();
    KeyRenewalResult result;
    try {
        result = RenewKey(plan.request(removeBackups), login->keySequence(), renewed.keySequence, renewed.bytes);
    } catch (...) {
        renewed.wipe();
        throw;
    }
    renewed.wipe();

    WriteErr(RenewalDoneText(result, plan.survey.unreadable + result.unreadable, where.keyFile));
}

}  // namespace zh::cli
