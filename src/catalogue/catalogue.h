#pragma once
// The catalogue as both trees show it: headings and their entries, each sorted
// by caption, read from the catalogue file in one pass.

#include <QByteArray>
#include <QString>

#include <vector>

namespace zh {

struct CatalogueEntry {
    QByteArray caption;  // <n>b
    QByteArray file;     // <n>d: a document name or a pattern with "*"
    QByteArray path;     // <n>p: loaded into the node records, used by nothing
    int number = 0;      // n, the editor's id
};

struct CatalogueHeading {
    QByteArray caption;  // Root
    char section = 'A';  // the section letter
    std::vector<CatalogueEntry> entries;
};

struct Catalogue {
    int width = 150;  // Config/Width: the editor's tree width
    std::vector<CatalogueHeading> headings;
    QString unreadable;  // why a catalogue that exists could not be read, naming it; empty when read

    // Headings plus entries: the node count the editor sizes itself by.
    int nodeCount() const;
};

// Reads the catalogue by these rules: headings are the sections "A", "B", …
// up to the first whose Root is absent or exactly "*"; a heading's entries
// are 0, 1, … up to the first with an absent or empty <n>b. Headings and the
// entries of each are sorted by caption (case-sensitive, locale-aware).
// A missing or unreadable file reads as an empty catalogue with width 150;
// for an unreadable one, `unreadable` says why.
// Never writes.
Catalogue ReadCatalogue(const QString& cataloguePath);

}  // namespace zh
