#include "app/document_commands.h"

#include "access/roles.h"
#include "app/command_view.h"
#include "documents/document_backups.h"
#include "documents/document_files.h"
#include "documents/document_names.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "session/session.h"
#include "ui/dialogs.h"

namespace zh {

namespace {

QString DocumentPath(CommandView& window, const QString& name)
{
    return window.session().documentPath(name + kDocumentExtension);
}

}  // namespace

void NewDocumentInPattern(CommandView& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::NewDocument))
        return;
    // Only a pattern entry has a prefix to create a document with.
    const std::optional<QByteArray> entryFile = window.selectedEntryFile();
    if (!entryFile || !entryFile->contains('*'))
        return;
    const QString file = DecodeCp1252(*entryFile);
    const QString prefix = file.left(file.indexOf(u'*'));
    Dialogs& dialogs = window.dialogs();

    window.session().checkKeyMarkForWrite();
    QString name;
    for (;;) {
        const std::optional<QString> answer = dialogs.askText(
            QStringLiteral("Neue Datei anlegen"), QStringLiteral("Name (beginnt mit %1)").arg(prefix), name);
        if (!answer)
            return;
        name = *answer;
        // The typed part may not lead out of the data directory.
        if (const std::optional<QString> problem = FileNameProblem(name))
            throw FileError(*problem, 0);
        try {
            window.session().createEmptyDocument(DocumentPath(window, prefix + name));
            break;
        } catch (const FileExistsError&) {
            // Taken, also by a file made since the name was typed: ask again.
        }
        ShowNote(dialogs, QStringLiteral("Die Datei existiert schon, bitte neuen Namen eingeben!"));
    }
    window.TreeClick();
}

void RenameDocument(CommandView& window)
{
    if (!PermittedFor(window, Command::RenameDocument) || !window.hasSelectedTab())
        return;
    const QString oldName = window.selectedTabCaption();
    const std::optional<QString> answer =
        window.dialogs().askText(QStringLiteral("Datei umbenennen"), QStringLiteral("Neuer Name"), QString());
    if (!answer)
        return;
    // Never over an existing file; a name that would lead out of the data
    // directory is not valid.
    const bool renamed = !FileNameProblem(*answer) &&
        window.session().renameDocument(DocumentPath(window, oldName), DocumentPath(window, *answer));
    if (renamed)
        window.shownFileRemovedHere(DocumentPath(window, oldName));
    else
        ShowNote(window.dialogs(), QStringLiteral("Umbenennung konnte nicht durchgeführt werden!"));
    window.TreeClick();
}

void DeleteDocument(CommandView& window)
{
    if (!PermittedFor(window, Command::DeleteDocument) || !window.hasSelectedTab())
        return;
    const QString name = window.selectedTabCaption();
    if (!AskYesNo(window.dialogs(), QStringLiteral("Wollen Sie wirklich die Datei \"%1\" löschen").arg(name)))
        return;
    // A failure to remove is not reported; one to keep the copy is, and nothing is removed then.
    const QString path = DocumentPath(window, name);
    if (DeleteDocumentKeepingBackup(path, BackupPolicy{window.session().BackupsKept, {}}))
        window.shownFileRemovedHere(path);
    window.TreeClick();
}

}  // namespace zh
