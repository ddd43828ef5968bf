// resolve: a sync engine's conflict copy resolved, keeping one version and
// the other as a backup.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/output.h"

#include "documents/conflict_copies.h"
#include "documents/conflict_resolution.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace zh::cli {

void RunResolve(CommandContext& context)
{
    Session& session = context.session;
    const QString& given = context.arguments.operands.at(0);
    // A name in the data directory only, and only a copy that tree or search can show.
    const bool inDataDir = !given.contains(u'/') && !given.contains(u'\\') && given != u"." && given != u"..";
    if (!inDataDir || !ParseConflictCopy(given) || IsNeverListed(given))
        throw CliError(ExitCode::Usage,
                       QStringLiteral("\"%1\" ist keine Konfliktkopie im Datenverzeichnis").arg(given));
    const QString copy = session.DataDir + given;
    const QString original = OriginalOfConflictCopy(copy);
    const bool catalogue =
        QFileInfo(original).absoluteFilePath() == QFileInfo(session.CatalogueFile).absoluteFilePath();

    const std::unique_ptr<Login> login =
        LogInToWrite(session, context.passwords, catalogue ? Command::EditCatalogue : Command::SaveDocument);
    if (!QFileInfo(copy).isFile())
        throw CliError(ExitCode::Error,
                       QStringLiteral("Datei %1 existiert nicht").arg(QDir::toNativeSeparators(copy)));
    // Held while resolving, so that no window starts editing the original meanwhile.
    std::optional<EditLock> lock;
    if (!catalogue)
        lock = HoldEditLock(original);
    const KeptVersion keep = context.arguments.keepCopy ? KeptVersion::Copy : KeptVersion::Original;
    const QString shown = QDir::toNativeSeparators(original);
    if (ResolveConflictCopy(copy, keep, BackupPolicy{session.BackupsKept, {}}) ==
        ResolveOutcome::ChangedOnDisk)
        throw CliError(ExitCode::Error, ConflictChangedMeanwhileMessage(shown));
    WriteErr(QStringLiteral("%1 (zettelhort-cli backups %2).\n")
                 .arg(ConflictResolvedMessage(shown, keep), QFileInfo(original).fileName()));
}

}  // namespace zh::cli
