#include "platform/read_file.h"

#include "platform/file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zh {

QByteArray ReadWholeFile(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(shown), 0);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Datei %1 kann nicht gelesen werden").arg(shown), 0);
    return bytes;
}

}  // namespace zh
