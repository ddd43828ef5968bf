#include "app/document_commands.h"

#include "access/roles.h"
#include "app/main_window.h"
#include "app/program_commands.h"
#include "documents/document_backups.h"
#include "documents/document_files.h"
#include "documents/document_names.h"
#include "documents/key_mark.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "ui/tab_strip.h"

#include <QFile>

namespace zh {

namespace {

bool HasSelectedTab(const TFmain& window)
{
    return window.tabs()->currentIndex() >= 0;
}

QString DocumentPath(const TFmain& window, const QString& name)
{
    return window.dataDir() + name + kDocumentExtension;
}

}  // namespace

void NewDocumentInPattern(TFmain& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::NewDocument))
        return;
    // Only a pattern entry has a prefix to create a document with.
    const std::optional<Tdaten> record = window.selectedRecord();
    if (!record || !record->file.contains('*'))
        return;
    const QString file = DecodeCp1252(record->file);
    const QString prefix = file.left(file.indexOf(u'*'));
    Dialogs& dialogs = window.dialogs();

    RequireKeyMarkForWrite(window.dataDir(), window.keySequence(), window.keyFile());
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
            CreateEmptyDocument(DocumentPath(window, prefix + name));
            break;
        } catch (const FileExistsError&) {
            // Taken, also by a file made since the name was typed: ask again.
        }
        ShowNote(dialogs, QStringLiteral("Die Datei existiert schon, bitte neuen Namen eingeben!"));
    }
    window.TreeClick();
}

void RenameDocument(TFmain& window)
{
    if (!PermittedFor(window, Command::RenameDocument) || !HasSelectedTab(window))
        return;
    const QString oldName = window.selectedTabCaption();
    const std::optional<QString> answer =
        window.dialogs().askText(QStringLiteral("Datei umbenennen"), QStringLiteral("Neuer Name"), QString());
    if (!answer)
        return;
    // QFile::rename never replaces an existing file; a name that would lead
    // out of the data directory is not valid.
    const bool renamed = !FileNameProblem(*answer) &&
        QFile::rename(DocumentPath(window, oldName), DocumentPath(window, *answer));
    if (renamed)
        window.shownFileRemovedHere(DocumentPath(window, oldName));
    else
        ShowNote(window.dialogs(), QStringLiteral("Umbenennung konnte nicht durchgeführt werden!"));
    window.TreeClick();
}

void DeleteDocument(TFmain& window)
{
    if (!PermittedFor(window, Command::DeleteDocument) || !HasSelectedTab(window))
        return;
    const QString name = window.selectedTabCaption();
    if (!AskYesNo(window.dialogs(), QStringLiteral("Wollen Sie wirklich die Datei \"%1\" löschen").arg(name)))
        return;
    // A failure to remove is not reported; one to keep the copy is, and nothing is removed then.
    const QString path = DocumentPath(window, name);
    if (DeleteDocumentKeepingBackup(path, BackupPolicy{window.backupsKept(), {}}))
        window.shownFileRemovedHere(path);
    window.TreeClick();
}

}  // namespace zh
