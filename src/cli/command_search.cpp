// search: every line of every document the catalogue lists, and every entry
// caption, that holds a text; one line of output each.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_search.h"
#include "documents/document_search.h"
#include "documents/memo_text.h"
#include "platform/cp1252.h"
#include "platform/secret_bytes.h"

#include "documents/conflict_copies.h"

namespace zh::cli {

namespace {

// "entry TAB document TAB line number TAB line", the line as the window's
// memo shows it; a hit in the entry's caption leaves document and number empty.
void WriteHit(const std::vector<SearchEntry>& entries, const SearchHit& hit)
{
    QString row = DecodeCp1252(entries[hit.entry].caption) + u'\t' + MarkedFileName(hit.document) + u'\t' +
        (hit.line > 0 ? QString::number(hit.line) : QString()) + u'\t';
    WipeOnExit wipeRow(row);
    AppendMemoLine(row, hit.text);
    row += u'\n';
    QByteArray utf8 = row.toUtf8();
    WipeOnExit wipeUtf8(utf8);
    WriteOut(utf8);
}

}  // namespace

bool RunSearch(CommandContext& context)
{
    const QString typed = context.arguments.operands.at(0);
    const std::unique_ptr<Login> login =
        LogInToDataFolder(context.session, context.passwords, Command::ReadDocuments);
    const Catalogue catalogue = ReadCatalogue(context.session.CatalogueFile);
    if (!catalogue.unreadable.isEmpty())
        WriteMessage(catalogue.unreadable);
    // A character that Windows-1252 lacks is in no document.
    const Cp1252Encoding text = EncodeCp1252(typed);
    if (!text.ok())
        return false;

    const std::vector<SearchEntry> entries = SearchEntriesOf(catalogue);
    const QByteArrayView key = context.session.KeySequence.view();
    SearchOptions options;
    options.sealed = context.session.documentKeys().sealed();
    options.signingPublicKey = context.session.SigningPublicKey;
    const SearchSummary summary = SearchDocuments(
        entries, context.session.DataDir, std::string_view(key.constData(), std::size_t(key.size())),
        std::string_view(text.bytes.constData(), std::size_t(text.bytes.size())), options,
        [&](const SearchHit& hit) { WriteHit(entries, hit); });
    if (summary.skipped > 0)
        WriteMessage(SkippedDocumentsMessage(summary.skipped));
    return summary.hits > 0;
}

}  // namespace zh::cli
