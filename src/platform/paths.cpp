/*
 * Works on path strings: finds the file name's start by scanning backwards, swaps extensions and
 * resolves starred folders. ProgramPaths derives its folder and companion files from the one
 * absolute path it stores.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace zh {
namespace {

// On Windows a colon ends the scan too, as in "C:name", where no slash precedes the name.
bool EndsName(QChar c)
{
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == DirSeparator();
#endif
}

}  // namespace

QString WithTrailingSeparator(const QString& folder)
{
    if (folder.endsWith(DirSeparator()))
        return folder;
    return folder + DirSeparator();
}

QString ReplaceExtension(const QString& path, const QString& extension)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        // A dot in a folder name is no extension: "a.b/name" becomes "a.b/name.ini".
        if (EndsName(path[i]))
            break;
        if (path[i] == u'.')
            return path.left(i) + extension;
    }
    return path + extension;
}

QString ResolveStarRule(const QString& value, const QString& programFolder)
{
    if (!value.startsWith(u'*'))
        return value;
    // No separator is added, so programFolder must end with one: "*Data" under "/opt/zh/" gives
    // "/opt/zh/Data".
    return programFolder + value.mid(1, 255);
}

ProgramPaths::ProgramPaths(const QString& programFile)
    : programFile_(QDir::toNativeSeparators(QFileInfo(programFile).absoluteFilePath()))
{
}

QString ProgramPaths::programFolder() const
{
    for (qsizetype i = programFile_.size() - 1; i >= 0; --i)
        if (EndsName(programFile_[i]))
            return programFile_.left(i + 1);
    return {};
}

QString ProgramPaths::settingsFile() const
{
    return ReplaceExtension(programFile_, QStringLiteral(".ini"));
}

QString ProgramPaths::keyFile() const
{
    return ReplaceExtension(programFile_, QStringLiteral(".ovl"));
}

}  // namespace zh
