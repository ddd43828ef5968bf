/*
 * Joins the program's name with the version and notice the resource holds; a missing value drops
 * out with its space or line, so the first line remains.
 */
#include "platform/version_text.h"

namespace zh {

QString VersionText(const QString& program, const VersionResource& resource)
{
    const QString block = kGermanStringBlock.toString();
    QString text = program;
    const QString version = resource.value(block + QStringLiteral("FileVersion"));
    if (!version.isEmpty())
        text += u' ' + version;
    text += u'\n';
    const QString notice = resource.value(block + QStringLiteral("LegalCopyright"));
    if (!notice.isEmpty())
        text += notice + u'\n';
    return text;
}

}  // namespace zh
