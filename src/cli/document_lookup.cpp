#include "cli/document_lookup.h"

#include "app/document_names.h"
#include "platform/file_error.h"
#include "platform/file_search.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zh::cli {

namespace {

bool IsFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

QString DocumentFileName(const QString& name)
{
    return ExtensionOf(name).isEmpty() ? name + kDocumentExtension : name;
}

std::optional<QString> FindDocument(const QString& dataDir, const QString& name)
{
    const QString inDataDir = dataDir + name;
    if (IsFile(inDataDir))
        return inDataDir;
    if (IsFile(name))
        return name;
    return std::nullopt;
}

QStringList DocumentsOfEntry(const QString& dataDir, const QString& file)
{
    if (!file.contains(QLatin1Char('*')))
        return {CaptionOf(file) + kDocumentExtension};
    QString pattern = file;
    if (!pattern.contains(kDocumentExtension))
        pattern += kDocumentExtension;
    QStringList names;
    for (const QString& found : FindMatchingFiles(dataDir, pattern))
        names.append(CaptionOf(found) + kDocumentExtension);
    return names;
}

QString ImportDocumentName(const QString& sourcePath)
{
    return ReplaceExtension(QFileInfo(sourcePath).fileName(), kDocumentExtension);
}

std::optional<QString> ChosenDocumentName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    return name.endsWith(kDocumentExtension) ? name : name + kDocumentExtension;
}

}  // namespace zh::cli
