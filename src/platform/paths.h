#pragma once
// The program folder and the files beside the program, and the rules by which
// configured folders become paths. Folders that the program holds end with the
// platform's separator: "\" on Windows, "/" elsewhere.

#include <QChar>
#include <QString>

namespace zh {

constexpr QChar DirSeparator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

// The folder with the separator appended unless it already ends with one.
QString WithTrailingSeparator(const QString& folder);

// The path with its extension (from the last "." of the file name) replaced, or
// the extension appended when the name has none. extension includes the dot.
QString ReplaceExtension(const QString& path, const QString& extension);

// A configured folder that begins with "*" is relative to the program folder:
// the program folder followed by at most the 255 characters after the star.
// Any other value is returned unchanged.
QString ResolveStarRule(const QString& value, const QString& programFolder);

class ProgramPaths {
public:
    // programFile: the program file's path; tests pass one of their own.
    explicit ProgramPaths(const QString& programFile);

    const QString& programFile() const { return programFile_; }
    // The program's folder with its trailing separator.
    QString programFolder() const;
    // zettelhort.ini beside the program.
    QString settingsFile() const;
    // zettelhort.ovl beside the program.
    QString keyFile() const;

private:
    QString programFile_;  // absolute, with native separators
};

}  // namespace zh
