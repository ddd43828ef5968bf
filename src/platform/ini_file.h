#pragma once
// INI files with the semantics of the Windows profile functions: section and
// key names match without regard to case, missing keys give the caller's
// default, a present key with an empty value reads as empty, values are read
// up to 2047 bytes, and writes keep every other line of the file as it was.
//
// The file is parsed once when loaded; lookups work on the parsed lines.
// Text is held as the file's own 8-bit bytes (Windows-1252), never converted.

#include <QByteArray>
#include <QString>

#include <vector>

namespace zh {

class IniFile {
public:
    // A missing or unreadable file loads as a file without any keys.
    static IniFile load(const QString& path);

    const QString& path() const { return path_; }

    QByteArray readString(QByteArrayView section, QByteArrayView key,
                          QByteArrayView defaultValue = {}) const;
    // Decimal, or hexadecimal after 0x / 0X / $; any other text gives the default.
    int readInteger(QByteArrayView section, QByteArrayView key, int defaultValue) const;
    bool hasKey(QByteArrayView section, QByteArrayView key) const;

    // Replaces the value in place (the key keeps its place, takes the new spelling),
    // or adds the key at the end of its section; a new section goes at the end.
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void eraseSection(QByteArrayView section);
    void deleteKey(QByteArrayView section, QByteArrayView key);

    // Writes the lines back with CR LF, replacing the file atomically.
    // Throws FileError (platform/file_error.h) when the file cannot be written.
    void save() const;

    static constexpr int kMaxValueLength = 2047;

private:
    QString path_;
    std::vector<QByteArray> lines_;  // without line breaks
};

}  // namespace zh
