#pragma once
// The sync engines' conflict copies that no entry of the catalogue shows
// beside its original: of documents no entry lists, and of the catalogue
// itself (a catalogue conflict silently drops changes). Shown apart, in tree
// and in the window's status line, since hiding them would hide the only copy
// of a version.

#include "catalogue/catalogue.h"

#include <QString>
#include <QStringList>

namespace zh {

QStringList UnlistedConflictCopies(const Catalogue& catalogue, const QString& dataDir,
                                   const QString& catalogueFile);

// "Konfliktkopien: <name> (Konfliktkopie vom …), …", or empty when there are none.
QString UnlistedConflictCopiesNote(const QStringList& copies);

}  // namespace zh
