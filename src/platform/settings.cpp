#include "platform/settings.h"

#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "platform/ini_file.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zh {

Settings ReadSettings(const ProgramPaths& paths)
{
    const IniFile ini = IniFile::load(paths.settingsFile(), kSettingsReadLimit);
    const QString programFolder = paths.programFolder();

    Settings settings;
    settings.dataDir = DecodeCp1252(ini.readString("System", "Data"));
    settings.importDir = DecodeCp1252(ini.readString("System", "Import"));
    settings.fileNamesAtBottom = ini.readInteger("Optionen", "DateiAnzeige", 0) != 0;

    if (!settings.dataDir.isEmpty())
        settings.dataDir = WithTrailingSeparator(ResolveStarRule(settings.dataDir, programFolder));
    if (!settings.importDir.isEmpty())
        settings.importDir = ResolveStarRule(settings.importDir, programFolder);
    if (settings.dataDir.isEmpty())
        settings.dataDir = programFolder;
    settings.catalogueFile = settings.dataDir + QStringLiteral("content.txt");
    return settings;
}

void CreateCatalogueIfMissing(const QString& catalogueFile)
{
    if (QFileInfo(catalogueFile).isFile())
        return;
    int osError = 0;
    QString cause;
#ifdef Q_OS_WIN
    QFile file(catalogueFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    cause = file.errorString();
#else
    // O_EXCL: a file that appears meanwhile is never truncated.
    const int fd = ::open(QFile::encodeName(catalogueFile).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    osError = errno;
    cause = OsErrorText(osError);
#endif
    if (QFileInfo(catalogueFile).isFile())
        return;
    throw FileError(QStringLiteral("Die Datei %1 kann nicht erstellt werden: %2")
                        .arg(QDir::toNativeSeparators(catalogueFile), cause),
                    osError);
}

void WriteFileNamesAtBottom(const QString& settingsFile, bool atBottom)
{
    try {
        IniFile ini = IniFile::load(settingsFile, kSettingsReadLimit);
        ini.writeString("Optionen", "DateiAnzeige", atBottom ? "1" : "0");
        ini.save();
    } catch (const FileError& error) {
        throw FileError(QStringLiteral("In %1 kann nicht geschrieben werden")
                            .arg(QDir::toNativeSeparators(settingsFile)),
                        error.osError());
    }
}

}  // namespace zh
