/*
 * Saves a shown document by replacing its file only while that file still matches the stamp taken
 * when it was shown. On a mismatch SaveShownDocument asks the user, then tries again against the
 * newer stamp, hands over to SaveUnderNewName, or gives up. File errors other than an already
 * existing target pass through to the caller.
 */
#include "app/checked_save.h"

#include "documents/checked_replace.h"
#include "documents/document_files.h"
#include "documents/document_names.h"
#include "platform/file_error.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace zh {

namespace {

ChangedOnDiskAnswer AskChangedOnDisk(Dialogs& dialogs, const QString& path)
{
    // The first button is the default: the answer that loses nothing.
    switch (dialogs.showMessage({QStringLiteral("Bestätigung"),
                                 ChangedOnDiskQuestion(path),
                                 MessageIcon::Question,
                                 {QStringLiteral("Unter neuem &Namen speichern"),
                                  QStringLiteral("&Überschreiben"), QStringLiteral("&Abbrechen")}})) {
    // The numbers are positions in the button list above, so the two must be changed together.
    case 0: return ChangedOnDiskAnswer::SaveUnderNewName;
    case 1: return ChangedOnDiskAnswer::Overwrite;
    // Covers the third button and any other value, so an unexpected answer writes nothing.
    default: return ChangedOnDiskAnswer::Cancel;
    }
}

}  // namespace

std::optional<QString> SaveUnderNewName(Dialogs& dialogs, const QString& path,
                                        const DocumentBytesFor& bytesFor)
{
    const QFileInfo shown(path);
    // Lives outside the loop so that a refused name goes back into the next prompt instead of
    // being lost.
    QString name;
    for (;;) {
        const std::optional<QString> answer = dialogs.askText(QStringLiteral("Unter neuem Namen speichern"),
                                                              QStringLiteral("Datei-Name:"), name);
        if (!answer)
            return std::nullopt;
        name = *answer;
        const QString fileName = name + kDocumentExtension;
        if (const std::optional<QString> problem = ImportNameProblem(fileName)) {
            ShowError(dialogs, *problem);
            continue;
        }
        const QString target = shown.dir().filePath(fileName);
        try {
            // The bytes are made anew for each target, since a sealed document names its own file.
            // A name already taken is caught below and leads to another prompt.
            WriteNewDocument(target, bytesFor(target));
            return target;
        } catch (const FileExistsError&) {
            ShowError(dialogs, ExistsAlreadyMessage(target));
        }
    }
}

CheckedSave SaveShownDocument(Dialogs& dialogs, const QString& path, const DocumentStamp& shown,
                              const DocumentBytesFor& bytesFor, const BackupPolicy& backups)
{
    // Made once, as each retry of the loop writes to the same path.
    const QByteArray bytes = bytesFor(path);
    DocumentStamp expected = shown;
    for (;;) {
        const ReplaceResult result = ReplaceIfUnchanged(path, expected, bytes, backups);
        if (result.outcome == ReplaceOutcome::Replaced)
            return {CheckedSave::Outcome::Saved, result.written, {}};
        switch (AskChangedOnDisk(dialogs, path)) {
        // Example: shown is stamp A, the disk holds B. The first try fails and returns B; after
        // this answer the second try expects B and succeeds, unless the file has become C, which
        // brings the question back.
        case ChangedOnDiskAnswer::Overwrite:
            // Over the version found just now; a still newer one asks again.
            expected = result.written;
            break;
        case ChangedOnDiskAnswer::SaveUnderNewName:
            // Cancelling the name prompt ends the whole save as Cancelled; it does not return to
            // the three-way question.
            if (const std::optional<QString> newPath = SaveUnderNewName(dialogs, path, bytesFor))
                return {CheckedSave::Outcome::SavedElsewhere, {}, *newPath};
            return {};
        case ChangedOnDiskAnswer::Cancel: return {};
        }
    }
}

QString ChangedOnDiskQuestion(const QString& path)
{
    return QStringLiteral("Die Datei %1 wurde inzwischen anderswo geändert oder gelöscht.\n\n"
                          "Soll Ihr Text unter einem neuen Namen gespeichert werden, die andere Fassung "
                          "überschrieben werden, oder wollen Sie abbrechen und weiter bearbeiten?")
        .arg(QDir::toNativeSeparators(path));
}

QString SavedUnderNewNameNote(const QString& newPath)
{
    return QStringLiteral("Ihr Text wurde als %1 gespeichert").arg(QDir::toNativeSeparators(newPath));
}

}  // namespace zh
