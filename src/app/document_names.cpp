/*
 * Splits a file name at its last dot into extension and tab caption, working on the string alone.
 */
#include "app/document_names.h"

namespace zh {

QString ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    // In a.b/c the dot belongs to a folder, so there is no extension.
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return {};
    }
    return name.mid(dot);
}

QString CaptionOf(const QString& name) {
    const QString extension = ExtensionOf(name);
    if (extension.isEmpty())
        return {};
    return name.left(name.indexOf(extension));
}

}  // namespace zh
