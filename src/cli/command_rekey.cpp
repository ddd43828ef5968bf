// rekey: a new key sequence and three new passwords, and every readable
// document re-encrypted under the new key.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/new_passwords.h"
#include "cli/output.h"

#include "access/renewed_key_file.h"
#include "catalogue/renewal_scope.h"
#include "documents/key_renewal.h"
#include "platform/backups.h"

#include <QDir>
#include <QFileInfo>

namespace zh::cli {

namespace {

QString Listed(const QStringList& paths)
{
    QString text;
    for (const QString& path : paths)
        text += QStringLiteral("  %1\n").arg(QDir::toNativeSeparators(path));
    return text;
}

// Asks on the terminal, or takes --yes; false means: stop.
bool Confirmed(CommandContext& context, const QString& question)
{
    return context.arguments.yes || context.passwords.confirm(question);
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
    // All three anew: a kept slot would still open to the old key sequence.
    Tpass pass = AskNewPasswords(context.passwords);

    const RenewalScope scope = FindRenewalScope(where.programFolder, where.dataDir, where.catalogueFile);
    const RenewalSurvey survey = SurveyDocuments(scope.documents, login->keySequence());
    WriteErr(QStringLiteral("Die Erneuerung des Schlüssels erfasst %1 Dokumente und Sicherungen in diesen "
                            "Ordnern und darunter:\n%2"
                            "Diese Datenordner bekommen die Schlüsselmarke des neuen Schlüssels:\n%3")
                 .arg(survey.readable.size())
                 .arg(Listed(scope.searched), Listed(scope.dataFolders)));
    const bool keyFileBackups =
        !ListBackups(BackupFolderOf(where.keyFile), QFileInfo(where.keyFile).fileName()).empty();
    bool removeBackups = true;
    if (!survey.unreadable.isEmpty()) {
        WriteErr(QStringLiteral("Diese Dateien lassen sich mit dem jetzigen Schlüssel nicht lesen; sie bleiben, "
                                "wie sie sind:\n%1")
                     .arg(Listed(survey.unreadable)));
        if (keyFileBackups)
            removeBackups = Confirmed(
                context, QStringLiteral("Eine alte Sicherung der Schlüsseldatei ist vielleicht der einzige Schlüssel "
                                        "zu diesen Dateien. Sollen die Sicherungen der Schlüsseldatei trotzdem "
                                        "gelöscht werden? [j/N]"));
    }
    if (!Confirmed(context, QStringLiteral("Schlüssel erneuern und alle lesbaren Dokumente neu verschlüsseln? [j/N]"))) {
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
    KeyRenewalRequest request;
    request.keyFile = where.keyFile;
    request.dataFolders = scope.dataFolders;
    request.documents = survey.readable;
    request.removeKeyFileBackups = removeBackups;
    KeyRenewalResult result;
    try {
        result = RenewKey(request, login->keySequence(), renewed.keySequence, renewed.bytes);
    } catch (...) {
        renewed.wipe();
        throw;
    }
    renewed.wipe();

    WriteErr(QStringLiteral("Der Schlüssel ist erneuert: %1 Dateien neu verschlüsselt.\n").arg(result.renewed.size()));
    const QStringList unreadable = survey.unreadable + result.unreadable;
    if (!unreadable.isEmpty())
        WriteErr(QStringLiteral("Nicht lesbar und unverändert geblieben:\n%1").arg(Listed(unreadable)));
    if (!result.removedBackups.isEmpty())
        WriteErr(QStringLiteral("Gelöschte Sicherungen der Schlüsseldatei:\n%1").arg(Listed(result.removedBackups)));
    WriteErr(CopyNewKeyFileNote(where.keyFile) + u'\n');
}

}  // namespace zh::cli
