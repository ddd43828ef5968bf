// tree: the catalogue as the main window shows it, with each entry's documents.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/output.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_conflicts.h"
#include "documents/conflict_copies.h"
#include "platform/cp1252.h"

namespace zh::cli {

void RunTree(CommandContext& context)
{
    const std::unique_ptr<Login> login =
        LogInToDataFolder(context.session, context.passwords, Command::ReadDocuments);
    const Catalogue catalogue = ReadCatalogue(context.session.CatalogueFile);
    // Unlike an empty catalogue, one that cannot be read fails, so that a script can tell.
    if (!catalogue.unreadable.isEmpty())
        throw CliError(ExitCode::Error, catalogue.unreadable);
    // --numbers: what entry and heading take as HEADING and NUMBER.
    const bool numbers = context.arguments.numbers;
    QString text;
    for (const CatalogueHeading& heading : catalogue.headings) {
        if (numbers)
            text += QChar::fromLatin1(heading.section) + QStringLiteral(": ");
        text += DecodeCp1252(heading.caption) + u'\n';
        for (const CatalogueEntry& entry : heading.entries) {
            text += QStringLiteral("  ");
            if (numbers)
                text += QString::number(entry.number) + QStringLiteral(": ");
            text += DecodeCp1252(entry.caption) + u'\n';
            for (const QString& document :
                 DocumentsOfEntry(context.session.DataDir, DecodeCp1252(entry.file)))
                text += QStringLiteral("    ") + MarkedFileName(document) + u'\n';
        }
    }
    // Copies that no entry lists, the catalogue's own included: hiding them
    // would hide the only copy of a version.
    const QStringList unlisted =
        UnlistedConflictCopies(catalogue, context.session.DataDir, context.session.CatalogueFile);
    if (!unlisted.isEmpty())
        text += kUnlistedConflictCopiesCaption + u'\n';
    for (const QString& copy : unlisted)
        text += QStringLiteral("    ") + MarkedFileName(copy) + u'\n';
    WriteOut(text.toUtf8());
}

}  // namespace zh::cli
