#include "cli/document_lookup.h"

#include "documents/document_names.h"

namespace zh::cli {

QString DocumentFileName(const QString& name)
{
    return ExtensionOf(name).isEmpty() ? name + kDocumentExtension : name;
}

QStringList DocumentsOfEntry(const QString& dataDir, const QString& file)
{
    QStringList names = EntryTabCaptions(dataDir, file);
    for (QString& name : names)
        name += kDocumentExtension;
    return names;
}

std::optional<QString> ChosenDocumentName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')))
        return std::nullopt;
    return name.endsWith(kDocumentExtension) ? name : name + kDocumentExtension;
}

}  // namespace zh::cli
