/*
 * Gathers the file names of the documents the catalogue's entries stand for and hands them, with
 * the catalogue's own file name, to the overload that looks for copies outside that list. The note
 * function then joins the result into one line for display.
 */
#include "catalogue/catalogue_conflicts.h"

#include "documents/conflict_copies.h"
#include "documents/document_names.h"
#include "documents/entry_documents.h"
#include "platform/cp1252.h"
#include "platform/file_search.h"

#include <QFileInfo>

namespace zh {

QStringList UnlistedConflictCopies(const Catalogue& catalogue, const QString& dataDir,
                                   const QString& catalogueFile)
{
    FolderEntries folders;
    QStringList listed;
    for (const CatalogueHeading& heading : catalogue.headings) {
        for (const CatalogueEntry& entry : heading.entries) {
            // One entry may yield several captions, as with a pattern; the extension is added
            // because the search compares file names.
            for (const QString& caption : EntryTabCaptions(dataDir, DecodeCp1252(entry.file), &folders))
                listed.append(caption + kDocumentExtension);
        }
    }
    return UnlistedConflictCopies(dataDir, QFileInfo(catalogueFile).fileName(), listed);
}

QString UnlistedConflictCopiesNote(const QStringList& copies)
{
    if (copies.isEmpty())
        return {};
    QStringList marked;
    for (const QString& copy : copies)
        marked.append(MarkedFileName(copy));
    return kUnlistedConflictCopiesCaption + QStringLiteral(": ") + marked.join(QStringLiteral(", "));
}

}  // namespace zh
