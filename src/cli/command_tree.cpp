// tree: the catalogue as the main window shows it, with each entry's documents.

#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/output.h"

#include "catalogue/catalogue.h"
#include "platform/cp1252.h"

namespace zh::cli {

void RunTree(CommandContext& context)
{
    const std::unique_ptr<Login> login =
        LogInToDataFolder(context.where, context.passwords, Command::ReadDocuments);
    const Catalogue catalogue = ReadCatalogue(context.where.catalogueFile);
    if (!catalogue.unreadable.isEmpty())
        WriteMessage(catalogue.unreadable);
    QString text;
    for (const CatalogueHeading& heading : catalogue.headings) {
        text += DecodeCp1252(heading.caption) + u'\n';
        for (const CatalogueEntry& entry : heading.entries) {
            text += QStringLiteral("  ") + DecodeCp1252(entry.caption) + u'\n';
            for (const QString& document : DocumentsOfEntry(context.where.dataDir, DecodeCp1252(entry.file)))
                text += QStringLiteral("    ") + document + u'\n';
        }
    }
    WriteOut(text.toUtf8());
}

}  // namespace zh::cli
