#pragma once
// INI files with the semantics of the Windows profile functions: section and
// key names match without regard to case, missing keys give the caller's
// default, a present key with an empty value reads as empty, values are read
// up to 2047 bytes, and writes keep every other line of the file as it was.
//
// The file is parsed once when loaded: its bytes stay in one buffer, each
// line is an offset into it, and a hash table finds a section by name. A
// section's keys are indexed when the section is first looked up, so a read
// costs constant time, a write time linear in the file (as the save that
// follows it does), and a file of a million sections a few bytes per line.
// Text is held as the file's own 8-bit bytes (Windows-1252), never converted.

#include "platform/read_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zh {

class IniFile {
public:
    // A missing or unreadable file loads as a file without any keys. A file
    // larger than `sizeLimit`, or one that is no regular file, is unreadable
    // (platform/read_file.h has the limits).
    static IniFile load(const QString& path, qint64 sizeLimit);
    // The file as another client reads it right after this one wrote it
    // (ReadBackFromFileSystem). Throws FileReadError, a missing file too.
    static IniFile readBack(const QString& path, qint64 sizeLimit);

    const QString& path() const { return path_; }
    // Why a file that exists could not be read (its text names the file), or
    // nothing when it was read or is missing. Such a file is never saved over.
    const std::optional<FileReadError>& readError() const { return readError_; }

    // Key and value are taken without the blanks around them. The value is cut
    // to kMaxValueLength bytes.
    QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView defaultValue = {}) const;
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
    // would change the file's structure. That is a fault of the caller, which
    // refuses such input with its own message first (see platform/file_error.h).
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
    static IniFile fromText(const QString& path, QByteArray bytes);
    // A line of the file, without its break: where its bytes lie in text_.
    struct Line {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Section {
        std::uint32_t firstLine = 0;  // into lines_: the bracket line (none for the preamble)
        bool erased = false;
    };
    // Open addressing over folded names: each cell holds an index + 1, or 0
    // when empty. Names that match are found in the order they were added.
    struct NameTable {
        std::vector<std::uint32_t> cells;
    };

    QByteArrayView lineText(std::size_t line) const;
    std::size_t endOfSection(std::size_t section) const;
    QByteArrayView sectionName(std::size_t section) const;
    std::optional<std::size_t> findSection(QByteArrayView section) const;
    // The index of the key's first line in lines_.
    std::optional<std::size_t> findKeyLine(std::size_t section, QByteArrayView key) const;
    const NameTable& keyTable(std::size_t section) const;
    void indexSections();
    std::uint32_t appendText(QByteArrayView bytes);
    void insertLine(std::size_t section, std::size_t at, QByteArrayView text);
    void eraseLine(std::size_t section, std::size_t at);

    QString path_;
    std::optional<FileReadError> readError_;  // why the file that exists could not be read
    QByteArray text_;                         // the file's bytes, then the text of lines written since
    std::vector<Line> lines_;                 // every line of the file in order
    std::vector<Section> sections_;           // sections_[0] is the preamble
    NameTable sectionTable_;                  // the sections after the preamble, by name
    mutable std::unordered_map<std::size_t, NameTable> keyTables_;  // section -> its keys, made on demand
};

}  // namespace zh
