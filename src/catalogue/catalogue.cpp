/*
 * Turns the catalogue file into a sorted tree in memory: ReadCatalogue() walks the section
 * letters, ReadEntries() the numbers within each, and SortByCaption() orders both levels. Sorting
 * loses the order of the file, so each node carries its letter or number, which remains the only
 * way back to its keys.
 */
#include "catalogue/catalogue.h"

#include "catalogue/catalogue_keys.h"
#include "platform/cp1252.h"
#include "platform/ini_file.h"
#include "platform/locale_compare.h"

#include <algorithm>

namespace zh {

namespace {

// Each caption is decoded once, not at every comparison.
template <typename Node>
void SortByCaption(std::vector<Node>& nodes)
{
    std::vector<std::pair<QString, Node>> keyed;
    keyed.reserve(nodes.size());
    for (Node& node : nodes) {
        QString key = DecodeCp1252(node.caption);
        keyed.emplace_back(std::move(key), std::move(node));
    }
    // Stable, so equal captions keep the order of the file: entries 2 and 5 with the same caption
    // stay 2, 5.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return CompareCaptions(QStringView(a.first), QStringView(b.first)) < 0;
    });
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = std::move(keyed[i].second);
}

std::vector<CatalogueEntry> ReadEntries(const IniFile& ini, QByteArrayView section)
{
    using namespace catalogue;
    std::vector<CatalogueEntry> entries;
    // The run ends at the first gap: with captions 0b, 1b and 3b the loop stops at n = 2, and
    // entry 3 is not read.
    for (int n = 0;; ++n) {
        QByteArray caption = ini.readString(section, EntryKey(n, kCaptionKey));
        if (caption.isEmpty())
            break;
        entries.push_back({std::move(caption), ini.readString(section, EntryKey(n, kDocumentKey)),
                           ini.readString(section, EntryKey(n, kPathKey)), n});
    }
    SortByCaption(entries);
    return entries;
}

}  // namespace

int Catalogue::nodeCount() const
{
    int count = 0;
    for (const CatalogueHeading& heading : headings)
        count += 1 + int(heading.entries.size());
    return count;
}

Catalogue ReadCatalogue(const QString& cataloguePath)
{
    using namespace catalogue;
    const IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);

    Catalogue result;
    if (ini.readError())
        result.unreadable = ini.readError()->text();
    result.width = ini.readInteger(kConfigSection, kWidthKey, kDefaultWidth);
    for (char letter = kFirstSection; letter <= kLastReadSection; ++letter) {
        const QByteArray section = SectionName(letter);
        // An absent Root reads as the default "*", so one test ends the run for both cases. An
        // empty Root does not end it.
        QByteArray caption = ini.readString(section, kRootKey, kNoHeading);
        if (caption == kNoHeading)
            break;
        result.headings.push_back({std::move(caption), letter, ReadEntries(ini, section)});
    }
    SortByCaption(result.headings);
    return result;
}

}  // namespace zh
