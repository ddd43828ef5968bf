#pragma once
// The operands of entry and heading: which heading HEADING names, an entry's
// NUMBER, and captions and document names as the catalogue stores them.
// Wrong operands end with ExitCode::Usage and a message, without the usage text.

#include "catalogue/catalogue.h"

#include <QByteArray>
#include <QString>

namespace zh::cli {

// The heading named by a single letter A to Z (its section), or else by a
// caption that exactly one heading has. Throws CliError (Usage) naming the
// candidates when none or several fit.
const CatalogueHeading& FindHeading(const Catalogue& catalogue, const QString& given);

// "B (Banken)": a heading as the messages name it.
QString HeadingName(const CatalogueHeading& heading);

// NUMBER: a whole number from 0, in decimal. Throws CliError (Usage).
int EntryNumber(const QString& given);

// A caption (`label` "Beschreibung") or document name ("Datei") as the
// catalogue stores it, in Windows-1252: a line break, a character Windows-1252
// lacks, and for a caption emptiness are refused. Throws CliError (Usage).
QByteArray StorableCaption(const QString& given);
QByteArray StorableDocumentName(const QString& given);
// A heading's caption: besides, never "*", which marks a free place.
QByteArray StorableHeadingCaption(const QString& given);

// The refusal of a change whose heading or entry no longer holds what the
// command was told or found: `what` says what is no longer so.
QString ChangedMeanwhileLine(const QString& what);

}  // namespace zh::cli
