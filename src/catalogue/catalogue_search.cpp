/*
 * Flattens the headings into one list, repeating each heading's caption per entry; a heading
 * without entries leaves no trace.
 */
#include "catalogue/catalogue_search.h"

namespace zh {

std::vector<SearchEntry> SearchEntriesOf(const Catalogue& catalogue)
{
    std::vector<SearchEntry> entries;
    for (const CatalogueHeading& heading : catalogue.headings)
        for (const CatalogueEntry& entry : heading.entries)
            entries.push_back({heading.caption, entry.caption, entry.file});
    return entries;
}

}  // namespace zh
