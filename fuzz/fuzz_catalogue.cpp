// The catalogue reader on any bytes: a catalogue comes back, never an error,
// with headings from sections "A" onwards and no empty entry caption.

#include "catalogue/catalogue.h"
#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zh;
    const QString path = QString::fromStdString(fuzz::ScratchFile("content.txt", data, size));
    const Catalogue catalogue = ReadCatalogue(path);
    int nodes = 0;
    for (const CatalogueHeading& heading : catalogue.headings) {
        fuzz::Check(heading.section >= 'A' && heading.section <= '`',
                    "heading letters from A to the last read");
        fuzz::Check(heading.caption != "*", "a heading \"*\" ends the headings");
        ++nodes;
        for (const CatalogueEntry& entry : heading.entries) {
            fuzz::Check(!entry.caption.isEmpty(), "an empty caption ends the entries");
            fuzz::Check(entry.number >= 0 && entry.number < int(heading.entries.size()),
                        "entries numbered from 0 without gaps");
            ++nodes;
        }
    }
    fuzz::Check(nodes == catalogue.nodeCount(), "node count");
    return 0;
}
