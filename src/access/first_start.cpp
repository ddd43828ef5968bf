/*
 * Counts the documents in the data folder, hidden ones included, and the backups listed for the
 * key file, and words a German note from the counts that are not zero.
 */
#include "access/first_start.h"

#include "platform/backups.h"

#include <QDir>
#include <QFileInfo>

namespace zh {

std::optional<QString> FirstStartFindingsNote(const QString& dataDir, const QString& keyFile)
{
    const qsizetype documents =
        QDir(dataDir).entryList({QStringLiteral("*.vl")}, QDir::Files | QDir::Hidden).size();
    const qsizetype keyBackups =
        qsizetype(ListBackups(BackupFolderOf(keyFile), QFileInfo(keyFile).fileName()).size());
    if (documents == 0 && keyBackups == 0)
        return std::nullopt;
    QString found;
    if (documents > 0)
        found = QStringLiteral("%1 Dokument(e)").arg(documents);
    // With 2 documents and 1 backup, `found` becomes "2 Dokument(e) und 1 Sicherung(en) der
    // Schlüsseldatei"; without documents the joining word is left out.
    if (keyBackups > 0)
        found += (found.isEmpty() ? QString() : QStringLiteral(" und ")) +
            QStringLiteral("%1 Sicherung(en) der Schlüsseldatei").arg(keyBackups);
    return QStringLiteral("Hier liegen schon %1. Eine neue Verschlüsselungs-Sequenz öffnet sie nicht;\n"
                          "eine Sicherung der Schlüsseldatei stellt \"zettelhort-cli restore\" wieder her.")
        .arg(found);
}

}  // namespace zh
