#include "documents/document_names.h"

#include "documents/conflict_copies.h"
#include "platform/file_search.h"

#include <QFileInfo>

namespace zh {

QString ExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return {};
    }
    return name.mid(dot);
}

QString CaptionOf(const QString& name)
{
    const QString extension = ExtensionOf(name);
    if (extension.isEmpty())
        return {};
    return name.left(name.indexOf(extension));
}

bool IsAuxiliaryFileName(const QString& name)
{
    return name == QLatin1String(".zhlock") || name.startsWith(QLatin1String(".zhlock-")) ||
        name.startsWith(QLatin1String(".zhlock.")) ||
        name.startsWith(QLatin1String(".zhtmp-")) || name == kBackupFolderName || name == QLatin1String(".zhkey");
}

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

std::optional<QString> FindDocumentFile(const QString& dataDir, const QString& name)
{
    // Whatever is there counts: a folder or FIFO of that name is refused by
    // the read, with its cause, rather than called missing.
    const auto isThere = [](const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); };
    if (const QString inDataDir = dataDir + name; isThere(inDataDir))
        return inDataDir;
    if (isThere(name))
        return name;
    return std::nullopt;
}

}  // namespace zh
