/*
 * Looks values up as files in a folder tree, which may be a Qt resource or an ordinary folder,
 * since QFile opens both the same way.
 */
#include "platform/version_info.h"

#include <QFile>
#include <QFileInfo>

namespace zh {

VersionResource VersionResource::ofProgram()
{
    // Generated from the project version at configure time (src/platform/CMakeLists.txt).
    return VersionResource(QStringLiteral(":/zh_version"));
}

VersionResource::VersionResource(const QString& root) : root_(root)
{
}

bool VersionResource::exists() const
{
    return QFileInfo(root_).isDir();
}

QString VersionResource::value(QStringView blockPath) const
{
    QString path = root_;
    for (QStringView part : blockPath.split(u'\\')) {
        // These parts name no block or key: a path that ends in a backslash has an empty last part
        // and gives the empty text.
        if (part.isEmpty() || part == u"." || part == u"..")
            return {};
        path += u'/';
        path += part;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace zh
