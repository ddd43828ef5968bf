#pragma once
// The catalogue's entries in the order both trees show them, for the search
// over everything the catalogue lists (documents/document_search.h).

#include "catalogue/catalogue.h"
#include "documents/document_search.h"

#include <vector>

namespace zh {

std::vector<SearchEntry> SearchEntriesOf(const Catalogue& catalogue);

}  // namespace zh
