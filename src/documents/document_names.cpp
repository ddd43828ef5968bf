#include "documents/document_names.h"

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
        name.startsWith(QLatin1String(".zhtmp-")) || name == kBackupFolderName || name == QLatin1String(".zhkey");
}

QStringList EntryTabCaptions(const QString& dataDir, const QString& file, FolderEntries* entries)
{
    if (!file.contains(QLatin1Char('*')))
        return {CaptionOf(file)};
    QString pattern = file;
    if (!pattern.contains(kDocumentExtension))
        pattern += kDocumentExtension;
    QStringList captions;
    for (const QString& name : FindMatchingFiles(dataDir, pattern, entries))
        if (!IsAuxiliaryFileName(name))
            captions.append(CaptionOf(name));
    return captions;
}

std::optional<QString> FindDocumentFile(const QString& dataDir, const QString& name)
{
    const auto isFile = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); };
    if (const QString inDataDir = dataDir + name; isFile(inDataDir))
        return inDataDir;
    if (isFile(name))
        return name;
    return std::nullopt;
}

}  // namespace zh
