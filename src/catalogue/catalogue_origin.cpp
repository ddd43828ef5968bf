/*
 * Looks up the section and number kept in a FieldsOrigin and compares the stored bytes exactly;
 * the overload taking a path loads the file first, then uses the same test.
 */
#include "catalogue/catalogue_origin.h"

#include "catalogue/catalogue_keys.h"
#include "platform/ini_file.h"

namespace zh {

using namespace catalogue;

bool StillHolds(const IniFile& catalogue, const FieldsOrigin& origin)
{
    const QByteArray section = SectionName(origin.section);
    // A new entry has no keys in the file yet, so its heading's Root is compared instead, even if
    // `entry` is set.
    if (!origin.entry || origin.newEntry)
        return catalogue.readString(section, kRootKey, kNoHeading) == origin.caption;
    return catalogue.readString(section, EntryKey(*origin.entry, kCaptionKey)) == origin.caption &&
        catalogue.readString(section, EntryKey(*origin.entry, kDocumentKey)) == origin.file;
}

bool StillHolds(const QString& cataloguePath, const FieldsOrigin& origin)
{
    const IniFile catalogue = IniFile::load(cataloguePath, kCatalogueReadLimit);
    // Checked first, since an unreadable catalogue reads as empty and could pass for one changed
    // elsewhere.
    if (catalogue.readError())
        throw *catalogue.readError();
    return StillHolds(catalogue, origin);
}

QString ChangedElsewhereMessage()
{
    return QStringLiteral("Der Katalog wurde inzwischen anderswo geändert: an dieser Stelle steht nicht "
                          "mehr, was Sie ausgewählt hatten. Die Anzeige wird neu gelesen; bitte wählen Sie "
                          "den Eintrag erneut aus!");
}

}  // namespace zh
