#pragma once
// What the catalogue holds now at a heading or an entry, as the editor would
// have read it: for tests and benchmarks that change the catalogue through the
// checked edits (catalogue/catalogue_edits.h) as another editor would.

#include "catalogue/catalogue_edits.h"
#include "catalogue/catalogue_keys.h"
#include "platform/ini_file.h"
#include "platform/read_file.h"

#include <optional>

namespace zh::test {

inline RecordAsRead RecordNow(const QString& cataloguePath, char section, std::optional<int> entry = {})
{
    const IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    const QByteArray name = catalogue::SectionName(section);
    if (!entry)
        return {ini.readString(name, catalogue::kRootKey), {}};
    return {ini.readString(name, catalogue::EntryKey(*entry, catalogue::kCaptionKey)),
            ini.readString(name, catalogue::EntryKey(*entry, catalogue::kDocumentKey))};
}

// A new entry of the heading as it is now; its number, or nothing when refused.
inline std::optional<int> AddEntryNow(const QString& cataloguePath, char section, QByteArrayView caption,
                                      QByteArrayView file)
{
    int number = -1;
    const CheckedChange result = AddEntryIfHeadingUnchanged(
        cataloguePath, section, RecordNow(cataloguePath, section), caption, file, number);
    return result == CheckedChange::Done ? std::optional<int>(number) : std::nullopt;
}

}  // namespace zh::test
