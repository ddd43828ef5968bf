/*
 * Composes the about text from the program's version resource, adds the licence credit after a
 * blank line, and shows it in an information box.
 */
#include "app/about_box.h"

#include "ui/dialogs.h"

namespace zh {

QString VersionInfoText(const VersionResource& resource)
{
    // The resource stores its strings under a language block, so each key is looked up with the
    // German block's name in front.
    auto value = [&resource](QStringView key) {
        return resource.value(kGermanStringBlock.toString() + key.toString());
    };
    const QString version = value(u"FileVersion");
    const QString legal = value(u"LegalCopyright");
    const QString description = value(u"FileDescription");
    const QString lineBreak = QStringLiteral("\r\n");
    // The passphrase word list is under CC-BY-3.0, which asks for this credit.
    const QString licenceNotes =
        QStringLiteral("Lizenzhinweise: Die Wortliste der Passphrasen (wordlist_de.txt, aus dem Paket "
                       "diceware) ist von Uli Fouquet, Lizenz CC BY 3.0 "
                       "(https://creativecommons.org/licenses/by/3.0/).");
    // One arg call takes all five values, so a "%1" inside a resource string stays as it is.
    return QStringLiteral("Version: %1 %2(%3)%4%5").arg(version, lineBreak, description, lineBreak, legal) +
        lineBreak + lineBreak + licenceNotes;
}

void ShowVersionInfo(Dialogs& dialogs, const VersionResource& resource)
{
    if (!resource.exists())
        return;
    ShowInformation(dialogs, VersionInfoText(resource));
}

}  // namespace zh
