// rekey: a new key sequence and three new passwords (for sealed documents
// also a new signing key), and every readable document re-encrypted under
// the new key.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/new_passwords.h"
#include "cli/output.h"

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
    Session& session = context.session;
    // Refused before anything is asked, so that a script learns it at once.
    if (!context.arguments.yes && !context.passwords.onTerminal())
        throw CliError(ExitCode::Usage,
                       QStringLiteral("rekey fragt am Terminal nach einer Bestätigung; ohne Terminal "
                                      "braucht es die Option --yes."));
    const std::unique_ptr<Login> login = LogInToDataFolder(session, context.passwords, Command::ChangePasswords);
    // All three anew: a kept slot would still open to the old key sequence.
    Tpass pass = AskNewPasswords(context.passwords, login->stored().format());

    const KeyRenewalPlan plan = session.planKeyRenewal();
    WriteErr(plan.text());
    const bool removeBackups = !plan.asksAboutBackups() || Confirmed(context, RemoveKeyFileBackupsQuestion());
    if (!Confirmed(context, RenewalQuestion())) {
        pass.wipe();
        throw CliError(ExitCode::Error, QStringLiteral("Abgebrochen; Schlüssel und Dokumente bleiben, wie sie sind."));
    }

    KeyRenewalResult result;
    try {
        result = session.renewKey(plan.request(removeBackups), pass);
    } catch (...) {
        pass.wipe();
        throw;
    }
    pass.wipe();

    WriteErr(RenewalDoneText(result, plan.survey.unreadable + result.unreadable, session.KeyFile));
}

}  // namespace zh::cli
