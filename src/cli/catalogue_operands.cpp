/*
 * Turns what was typed for a heading, an entry number, a caption or a document name into values
 * that a catalogue can be searched with or can store. Whatever does not fit ends in a CliError
 * with ExitCode::Usage. Captions and document names share one conversion, and the stricter rules
 * stack on it: a caption must not be empty, and a heading's caption must not be the free-place
 * mark either. Heading lookup returns a reference into the catalogue it was given, so that
 * catalogue must outlive the result.
 */
#include "cli/catalogue_operands.h"

#include "catalogue/catalogue_edits.h"
#include "catalogue/catalogue_keys.h"
#include "catalogue/catalogue_text.h"
#include "cli/cli_error.h"
#include "platform/cp1252.h"

#include <QStringList>

#include <variant>

namespace zh::cli {

namespace {

QString HeadingList(const std::vector<const CatalogueHeading*>& headings)
{
    QStringList names;
    for (const CatalogueHeading* heading : headings)
        names.append(HeadingName(*heading));
    return names.isEmpty() ? QStringLiteral("keine") : names.join(QStringLiteral(", "));
}

QByteArray Storable(const QString& given, const QString& label)
{
    std::variant<QByteArray, QString> storable = StorableCatalogueText(given, label);
    // The variant holds either the bytes to store or the text of the problem, so past this throw
    // the std::get below cannot fail.
    if (const QString* problem = std::get_if<QString>(&storable))
        throw CliError(ExitCode::Usage, *problem);
    return std::move(std::get<QByteArray>(storable));
}

}  // namespace

QString HeadingName(const CatalogueHeading& heading)
{
    return QStringLiteral("%1 (%2)").arg(QChar::fromLatin1(heading.section), DecodeCp1252(heading.caption));
}

const CatalogueHeading& FindHeading(const Catalogue& catalogue, const QString& given)
{
    std::vector<const CatalogueHeading*> all;
    for (const CatalogueHeading& heading : catalogue.headings)
        all.push_back(&heading);
    // One capital letter is taken as a section and not tried as a caption: "B" does not find a
    // heading captioned "B" in section C. A small "b" is compared with the captions.
    const bool letter = given.size() == 1 && given[0] >= u'A' && given[0] <= u'Z';
    std::vector<const CatalogueHeading*> found;
    for (const CatalogueHeading* heading : all) {
        if (letter ? QChar::fromLatin1(heading->section) == given[0]
                   : DecodeCp1252(heading->caption) == given)
            found.push_back(heading);
    }
    if (found.size() == 1)
        return *found.front();
    if (found.empty())
        throw CliError(
            ExitCode::Usage,
            QStringLiteral("Keine Überschrift heißt \"%1\"; es gibt: %2").arg(given, HeadingList(all)));
    throw CliError(ExitCode::Usage,
                   QStringLiteral("Mehrere Überschriften heißen \"%1\": %2; geben Sie den Buchstaben an")
                       .arg(given, HeadingList(found)));
}

int EntryNumber(const QString& given)
{
    bool ok = false;
    const int number = given.toInt(&ok, 10);
    // Writing the number back refuses spellings that toInt accepts: "007" gives 7, which prints as
    // "7" and differs, and "+5" fails likewise.
    if (!ok || number < 0 || given != QString::number(number))
        throw CliError(
            ExitCode::Usage,
            QStringLiteral("Die Nummer eines Eintrags ist eine ganze Zahl ab 0, nicht \"%1\"").arg(given));
    return number;
}

QByteArray StorableCaption(const QString& given)
{
    if (given.isEmpty())
        throw CliError(ExitCode::Usage, EmptyCaptionMessage());
    return Storable(given, QStringLiteral("Beschreibung"));
}

QByteArray StorableDocumentName(const QString& given)
{
    return Storable(given, QStringLiteral("Datei"));
}

QByteArray StorableHeadingCaption(const QString& given)
{
    QByteArray caption = StorableCaption(given);
    // Compared after the conversion, in the bytes that the catalogue would hold.
    if (caption == catalogue::kNoHeading)
        throw CliError(ExitCode::Usage,
                       QStringLiteral("Eine Überschrift kann nicht \"*\" heißen: so ist im "
                                      "Katalog eine freie Stelle markiert"));
    return caption;
}

QString ChangedMeanwhileLine(const QString& what)
{
    return QStringLiteral("Der Katalog wurde inzwischen anderswo geändert: %1. Nichts wurde geändert; "
                          "\"zettelhort-cli tree --numbers\" zeigt den jetzigen Stand")
        .arg(what);
}

}  // namespace zh::cli
