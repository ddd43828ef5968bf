#pragma once
// What the catalogue can hold of a typed caption or document name: one line
// of Windows-1252 text. One rule and one wording for the catalogue editor and
// the command line.

#include <QByteArray>
#include <QString>

#include <variant>

namespace zh {

// The text as the catalogue stores it (Windows-1252), or why it cannot be
// stored: "<label> darf keinen Zeilenumbruch enthalten!" for a line break, or
// the refusal of a character Windows-1252 lacks (Cp1252RefusalMessage).
std::variant<QByteArray, QString> StorableCatalogueText(const QString& text, const QString& label);

}  // namespace zh
