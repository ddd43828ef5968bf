/*
 * Turns an entry's document name or pattern into the ordered list of its tab captions. File names
 * are gathered first, so that doubles can be dropped, and become captions only at the end. The
 * conflict copies come from one map built up front, which both branches use through addWithCopies.
 */
#include "documents/entry_documents.h"

#include "documents/conflict_copies.h"
#include "documents/document_names.h"
#include "platform/file_search.h"

namespace zh {

QStringList EntryTabCaptions(const QString& dataDir, const QString& file, FolderEntries* entries)
{
    QStringList documents;  // file names, each conflict copy right after its original
    const QHash<QString, QStringList> copiesOf = ConflictCopiesByOriginal(dataDir, entries);
    const auto addWithCopies = [&](const QString& name) {
        documents.append(name);
        for (const QString& copy : copiesOf.value(name))
            if (!documents.contains(copy))
                documents.append(copy);
    };
    if (!file.contains(QLatin1Char('*'))) {
        addWithCopies(CaptionOf(file) + kDocumentExtension);
    } else {
        QString pattern = file;
        if (!pattern.contains(kDocumentExtension))
            pattern += kDocumentExtension;
        QStringList copies;
        for (const QString& name : FindMatchingFiles(dataDir, pattern, entries)) {
            if (IsNeverListed(name))
                continue;
            // Copies wait until the loop ends, so that one found before its original does not come
            // ahead of it: the original's addWithCopies places it, and the last loop then skips
            // it.
            if (ParseConflictCopy(name))
                copies.append(name);
            else
                addWithCopies(name);
        }
        // Copies whose original is gone or not matched are shown too.
        for (const QString& copy : copies)
            if (!documents.contains(copy))
                documents.append(copy);
    }
    QStringList captions;
    for (const QString& name : documents)
        captions.append(CaptionOf(name));
    return captions;
}

}  // namespace zh
