#pragma once
// What the catalogue editor's fields were filled from. Another editor may
// change the catalogue meanwhile, and a deletion there renumbers entries (the
// last entry moves into the gap), so before an operation writes at the
// fields' section and number it checks that the catalogue still holds there
// what the fields were filled from.

#include <QByteArray>
#include <QString>

#include <optional>

namespace zh {

class IniFile;

struct FieldsOrigin {
    char section = 0;
    std::optional<int> entry;  // nothing: the heading itself
    QByteArray caption;        // the heading's Root, or the entry's <n>b
    QByteArray file;           // the entry's <n>d; empty for a heading
    // The fields hold a new entry of the heading, not saved yet (caption is
    // the heading's); it takes the number that is free when it is saved.
    bool newEntry = false;
};

// Whether the catalogue still holds what the fields were filled from.
bool StillHolds(const IniFile& catalogue, const FieldsOrigin& origin);
// The same, reading the catalogue file. A catalogue that cannot be read
// throws FileError, as its operations do.
bool StillHolds(const QString& cataloguePath, const FieldsOrigin& origin);

// The refusal when it no longer does.
QString ChangedElsewhereMessage();

}  // namespace zh
