#include "catalogue/catalogue_text.h"

#include "platform/cp1252.h"

namespace zh {

std::variant<QByteArray, QString> StorableCatalogueText(const QString& text, const QString& label)
{
    // A line break would start a new line of the catalogue file.
    if (text.contains(u'\n') || text.contains(u'\r'))
        return QStringLiteral("%1 darf keinen Zeilenumbruch enthalten!").arg(label);
    Cp1252Encoding encoded = EncodeCp1252(text);
    if (!encoded.ok())
        return Cp1252RefusalMessage(encoded.badCharacter, u'"' + label + u'"');
    return std::move(encoded.bytes);
}

}  // namespace zh
