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
    const Locations& where = context.where;
    const QString& given = context.arguments.operands.at(0);
    // A name in the data directory only, and only a copy that tree or search can show.
    const bool inDataDir = !given.contains(u'/') && !given.contains(u'\\') && given != u"." && given != u"..";
    if (!inDataDir || !ParseConflictCopy(given) || IsNeverListed(given))
        throw CliError(ExitCode::Usage,
                       QStringLiteral("\"%1\" ist keine Konfliktkopie im Datenverzeichnis").arg(given));
    const QString copy = where.dataDir + given;
    const QString original = OriginalOfConflictCopy(copy);
    const bool catalogue =
        QFileInfo(original).absoluteFilePath() == QFileInfo(where.catalogueFile).absoluteFilePath();

    const std::unique_ptr<Login> login =
        LogInToWrite(where, context.passwords, catalogue ? Command::EditCatalogue : Command::SaveDocument);
    if (!QFileInfo(copy).isFile())
        throw CliError(ExitCode::Error,
                       QStringLiteral("Datei %1 existiert nicht").arg(QDir::toNativeSeparators(copy)));
    // Held while resolving, so that no window starts editing the original meanwhile.
    std::optional<EditLock> lock;
    if (!catalogue)
        lock = HoldEditLock(original);
    const KeptVersion keep = context.arguments.keepCopy ? KeptVersion::Copy : KeptVersion::Original;
    if (ResolveConflictCopy(copy, keep, BackupPolicy{where.backupsKept, {}}) == ResolveOutcome::ChangedOnDisk)
        throw CliError(
            ExitCode::Error,
            QStringLiteral("%1 oder die Konfliktkopie wurde inzwischen anderswo geändert; nichts wurde "
                           "geändert")
                .arg(QDir::toNativeSeparators(original)));
    WriteErr(QStringLiteral("%1 hält jetzt die Fassung %2; die andere liegt als Sicherung im Ordner \"%3\" "
                            "(zettelhort-cli backups %4).\n")
                 .arg(QDir::toNativeSeparators(original),
                      keep == KeptVersion::Copy ? QStringLiteral("der Konfliktkopie")
                                                : QStringLiteral("des Originals"),
                      kBackupFolderName, QFileInfo(original).fileName()));
}

}  // namespace zh::cli
