// backups and restore: the copies that saves and password changes keep in
// the folders "Sicherung" of the data directory and of the program folder.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/document_lookup.h"
#include "cli/output.h"

#include "access/key_file_backups.h"
#include "documents/document_backups.h"
#include "documents/document_versions.h"
#include "documents/key_mark.h"
#include "platform/backups.h"
#include "platform/read_file.h"

#include <QDir>
#include <QFileInfo>

namespace zh::cli {

namespace {

// The backup folders, the data directory's first; one when both are the same.
QStringList BackupFolders(const Session& session)
{
    // The "x" is a dummy file name, because BackupFolderOf is given the path of a file, as with
    // KeyFile. DataDir therefore has to end in a separator.
    QStringList folders{BackupFolderOf(session.DataDir + u'x'), BackupFolderOf(session.KeyFile)};
    // Without this, a shared folder would be listed twice by backups, and FindBackup would meet
    // each name twice and call it ambiguous.
    if (QFileInfo(folders[0]).absoluteFilePath() == QFileInfo(folders[1]).absoluteFilePath())
        folders.removeLast();
    return folders;
}

QString AbsolutePath(const QString& path)
{
    // Cleaning removes "." and ".." so that paths can be compared as strings: "/d/data/../x"
    // becomes "/d/x" and does not count as lying in "/d/data".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool Within(const QString& path, const QString& folder)
{
    // The added slash keeps a sibling with the same beginning out: "/d/data2/f" does not start
    // with "/d/data/". The folder itself is not within itself either.
    const QString inside = AbsolutePath(folder) + u'/';
    return AbsolutePath(path).startsWith(inside);
}

QString NoBackupMessage(const QString& given)
{
    return QStringLiteral("%1 ist keine Sicherung.").arg(given);
}

// The backup that `given` names: a path, or a name looked up in the backup
// folders.
Backup FindBackup(const Session& session, const QString& given)
{
    if (given.contains(u'/') || given.contains(QDir::separator())) {
        // Comes before the isFile() test below, which would also be false for a file in a folder
        // that cannot be read.
        CheckBackupFolderReadable(QFileInfo(given).absolutePath());
        std::optional<Backup> backup = ParseBackupPath(QDir::toNativeSeparators(given));
        // A path may lead to a backup folder outside the two that BackupFolders gives; only the
        // folder's name is checked here. RunRestore decides afterwards whether the target belongs
        // to this data directory.
        if (!backup || QFileInfo(QFileInfo(given).absolutePath()).fileName() != kBackupFolderName ||
            !QFileInfo(given).isFile())
            throw CliError(ExitCode::Error, NoBackupMessage(given));
        return *backup;
    }
    std::vector<Backup> found;
    for (const QString& folder : BackupFolders(session)) {
        CheckBackupFolderReadable(folder);
        const QString path = folder + QDir::separator() + given;
        if (std::optional<Backup> backup = ParseBackupPath(path); backup && QFileInfo(path).isFile())
            found.push_back(std::move(*backup));
    }
    if (found.empty())
        throw CliError(ExitCode::Error, NoBackupMessage(given));
    // BackupFolders gives at most two folders, so found[0] and found[1] are all the candidates
    // there can be.
    if (found.size() > 1)
        throw CliError(ExitCode::Error,
                       QStringLiteral("Die Sicherung %1 gibt es in %2 und in %3; geben Sie den Pfad an.")
                           .arg(given, QDir::toNativeSeparators(QFileInfo(found[0].path).absolutePath()),
                                QDir::toNativeSeparators(QFileInfo(found[1].path).absolutePath())));
    return found.front();
}

}  // namespace

void RunBackups(CommandContext& context)
{
    // The login is not used again below; it comes first so that no backup is listed before the
    // right to read documents is established.
    const std::unique_ptr<Login> login =
        LogInToDataFolder(context.session, context.passwords, Command::ReadDocuments);
    // A document's name as show takes it: ".vl" added when it has no extension.
    const QString name = context.arguments.operands.isEmpty()
        ? QString()
        : DocumentFileName(context.arguments.operands.first());
    // The lines are collected and written once at the end, so an exception in the second folder
    // leaves no half list on standard output.
    QString text;
    for (const QString& folder : BackupFolders(context.session)) {
        CheckBackupFolderReadable(folder);
        for (const Backup& backup : ListBackups(folder, name)) {
            text += QStringLiteral("%1  %2  %3")
                        .arg(backup.original,
                             backup.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             QFileInfo(backup.path).fileName());
            // A file that is gone (deleted) can be written anew by restore.
            if (IsBackupOfDeletedFile(backup))
                text += QStringLiteral("  (gelöscht)");
            text += u'\n';
        }
    }
    WriteOut(text.toUtf8());
}

// The backup and its target are worked out before the login, because the target decides which
// right is asked for: ChangePasswords for the key file, EditCatalogue for the catalogue,
// SaveDocument for any other file in the data directory.
void RunRestore(CommandContext& context)
{
    Session& session = context.session;
    const QString& given = context.arguments.operands.first();
    const Backup backup = FindBackup(session, given);
    const QString target = RestoreTargetOf(backup);
    const bool keyFile = AbsolutePath(target) == AbsolutePath(session.KeyFile);
    const bool catalogue = AbsolutePath(target) == AbsolutePath(session.CatalogueFile);
    // The key file is exempt because it may lie outside the data directory. Any other target must
    // be inside it, since an operand given as a path can name a backup that belongs elsewhere.
    if (!keyFile && !Within(target, session.DataDir))
        throw CliError(ExitCode::Error,
                       QStringLiteral("Die Sicherung %1 gehört weder zum Datenverzeichnis noch zur "
                                      "Schlüsseldatei.")
                           .arg(QDir::toNativeSeparators(backup.path)));

    const std::unique_ptr<Login> login = LogIn(session, context.passwords,
                                               keyFile         ? Command::ChangePasswords
                                                   : catalogue ? Command::EditCatalogue
                                                               : Command::SaveDocument);
    QStringList removed;
    if (keyFile) {
        removed = RestoreKeyFileBackup(backup, KeyFileBackupPolicy(session.KeyFile));
    } else {
        // Both this lock test and the key mark check below have to come before the restore, which
        // replaces the target. They concern data files only; the key file takes the other branch.
        if (const std::optional<QString> refused = RefuseWhileLocked(target))
            throw CliError(ExitCode::Error, *refused);
        session.checkKeyMarkForWrite();
        RestoreDataFileBackup(backup, catalogue ? kCatalogueReadLimit : kDocumentReadLimit,
                              BackupPolicy{session.BackupsKept, {}});
    }
    WriteErr(QStringLiteral("%1 ist wiederhergestellt aus %2.\n")
                 .arg(QDir::toNativeSeparators(target), QFileInfo(backup.path).fileName()));
    // Only the key-file branch fills this list; after restoring a document or the catalogue it is
    // still empty.
    TellRemovedBackups(removed);
}

}  // namespace zh::cli
