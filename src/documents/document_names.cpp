/*
 * Splits document names into caption and extension, tells the program's own files from documents,
 * and finds the file behind a name. CaptionOf builds on ExtensionOf, so a name without an
 * extension has no caption either.
 */
#include "documents/document_names.h"


#include <QFileInfo>

namespace zh {

QString ExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    // A dot in a folder's name is no extension: in "a.b/c" the last dot is at 1 and a "/" follows,
    // so the result is empty.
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
    // Cuts at the first match, not at the last dot: "a.b." has the extension "." and so the
    // caption "a".
    return name.left(name.indexOf(extension));
}

bool IsAuxiliaryFileName(const QString& name)
{
    return name == QLatin1String(".zhlock") || name.startsWith(QLatin1String(".zhlock-")) ||
        name.startsWith(QLatin1String(".zhlock.")) ||
        name.startsWith(QLatin1String(".zhtmp-")) || name == kBackupFolderName || name == QLatin1String(".zhkey");
}

std::optional<QString> FindDocumentFile(const QString& dataDir, const QString& name)
{
    // Whatever is there counts: a folder or FIFO of that name is refused by
    // the read, with its cause, rather than called missing.
    const auto isThere = [](const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); };
    // The two are joined as they stand, so dataDir has to end with a separator.
    if (const QString inDataDir = dataDir + name; isThere(inDataDir))
        return inDataDir;
    if (isThere(name))
        return name;
    return std::nullopt;
}

}  // namespace zh
