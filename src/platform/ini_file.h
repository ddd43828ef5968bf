#pragma once
// INI files with the semantics of the Windows profile functions: section and
// key names match without regard to case, missing keys give the caller's
// default, a present key with an empty value reads as empty, values are read
// up to 2047 bytes, and writes keep every other line of the file as it was.
//
// The file is parsed once when loaded into its lines plus an index
// (section -> key -> line); lookups and writes work on that index, so one
// load, many reads or writes and one save cost time linear in the file.
// Text is held as the file's own 8-bit bytes (Windows-1252), never converted.

#include "platform/read_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace zh {

class IniFile {
public:
    // A missing or unreadable file loads as a file without any keys. A file
    // larger than `sizeLimit`, or one that is no regular file, is unreadable
    // (platform/read_file.h has the limits).
    static IniFile load(const QString& path, qint64 sizeLimit);

    const QString& path() const { return path_; }

    // Key and value are taken without the blanks around them. The value is cut
    // to kMaxValueLength bytes.
    QByteArray readString(QByteArrayView section, QByteArrayView key,
                          QByteArrayView defaultValue = {}) const;
    // Decimal, or hexadecimal after 0x / 0X / $ (an optional sign first); any
    // other text, and a number outside int, gives the default.
    int readInteger(QByteArrayView section, QByteArrayView key, int defaultValue) const;
    bool hasKey(QByteArrayView section, QByteArrayView key) const;
    bool hasSection(QByteArrayView section) const;

    // Replaces the value in place (the key keeps its place, takes the new spelling),
    // or adds the key after the last non-blank line of its section; a new section
    // goes at the end of the file.
    // Throws std::invalid_argument for a line break in any argument, a "]" in the
    // section name, a "=" in the key or a key that begins with ";" or "[": they
    // would change the file's structure.
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // Removes every section of that name with all of its lines.
    void eraseSection(QByteArrayView section);
    // Removes the key's line (the first one, the one that is read).
    void deleteKey(QByteArrayView section, QByteArrayView key);

    // Writes the lines back with CR LF, replacing the file atomically.
    // Throws FileError (platform/file_error.h) when the file cannot be written,
    // and also when it existed but could not be read at load, with the error of
    // that read: writing then would replace its unread content with only what
    // was written here.
    void save() const;

    static constexpr int kMaxValueLength = 2047;

private:
    struct Section {
        QByteArray foldedName;           // empty for the lines before the first section
        std::vector<QByteArray> lines;   // lines[0] is the bracket line (none for the preamble)
        QHash<QByteArray, qsizetype> keys;  // folded key name -> index into lines (first occurrence)
        bool erased = false;
    };

    const Section* findSection(QByteArrayView section) const;
    const QByteArray* findLine(QByteArrayView section, QByteArrayView key) const;
    static void indexKeys(Section& section);

    QString path_;
    std::optional<FileReadError> readError_;  // why the file that exists could not be read
    std::vector<Section> sections_;            // sections_[0] is the preamble
    QHash<QByteArray, std::size_t> sectionIndex_;  // folded name -> first section of that name
};

}  // namespace zh
