#pragma once
// The program's version resource: version, description and legal notice,
// built into the program file and looked up by block path as on Windows,
// e.g. "StringFileInfo\040704E4\FileVersion" (German, code page 1252).

#include <QString>
#include <QStringView>

namespace zh {

// The block of the German strings; a key name follows it.
inline constexpr QStringView kGermanStringBlock = u"StringFileInfo\\040704E4\\";

class VersionResource {
public:
    // The resource built into the program.
    static VersionResource ofProgram();
    // A resource laid out as a folder tree, one file per value (for tests).
    explicit VersionResource(const QString& root);

    // False when the program carries no version resource at all.
    bool exists() const;
    // The value at the block path, or the empty text when the block or key is missing.
    QString value(QStringView blockPath) const;

private:
    QString root_;
};

}  // namespace zh
