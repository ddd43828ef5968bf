#include "access/key_file_backups.h"

#include "access/protected_key_file.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/read_file.h"
#include "platform/secret_bytes.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zh {
namespace {

// The key file's bytes, or nothing when nothing is there. Throws FileError
// (the backup's message) when they cannot be read.
std::optional<QByteArray> StoredKeyFile(const QString& keyFile)
{
    try {
        return ReadWholeFile(keyFile, kKeyFileReadLimit);
    } catch (const FileReadError& error) {
        if (error.failure() == ReadFailure::Missing)
            return std::nullopt;
        throw FileError(BackupFailedMessage(keyFile, error.text()), error.osError());
    }
}

bool IsPlainKeyFileBackup(const QString& path)
{
    QFile file(path);
    char first = 0;
    // A backup that cannot be read is taken for plain: removing one too many is safe.
    if (!file.open(QIODevice::ReadOnly) || file.read(&first, 1) != 1)
        return true;
    return !StartsAsProtectedKeyFile(QByteArrayView(&first, 1));
}

}  // namespace

BackupPolicy KeyFileBackupPolicy(const QString& keyFile)
{
    // The settings file and the key file lie beside the program, named after it.
    const ProgramPaths paths(ReplaceExtension(keyFile, QString()));
    BackupPolicy policy;
    policy.kept = ReadSettings(paths).backupsKept;
    return policy;
}

PendingBackup BackupKeyFileBeforeReplace(const QString& keyFile, KeyFileFormat written,
                                         const BackupPolicy& policy)
{
    if (policy.kept <= 0)
        return {};
    std::optional<QByteArray> stored = StoredKeyFile(keyFile);
    if (!stored)
        return {};
    const bool plain = !StartsAsProtectedKeyFile(*stored);
    PendingBackup backup;
    if (!(plain && written == KeyFileFormat::Protected)) {
        try {
            // A copy of the key file gives away what the key file guards.
            BackupPolicy ownerOnly = policy;
            ownerOnly.ownerOnly = true;
            backup = BackupBytesBeforeReplace(keyFile, *stored, ownerOnly);
        } catch (...) {
            WipeSecret(*stored);
            throw;
        }
    }
    WipeSecret(*stored);
    return backup;
}

QStringList RemovePlainKeyFileBackups(const QString& keyFile)
{
    QStringList removed;
    const QString original = QFileInfo(keyFile).fileName();
    for (const Backup& backup : ListBackups(BackupFolderOf(keyFile), original)) {
        if (IsPlainKeyFileBackup(backup.path) && QFile::remove(backup.path))
            removed.append(backup.path);
    }
    return removed;
}

QString PlainKeyFileBackupsRemovedMessage(const QStringList& removed)
{
    QStringList shown;
    for (const QString& path : removed)
        shown.append(QDir::toNativeSeparators(path));
    return removed.size() == 1
        ? QStringLiteral("Die ungeschützte Sicherung der Schlüsseldatei wurde gelöscht: %1")
              .arg(shown.first())
        : QStringLiteral("Die %1 ungeschützten Sicherungen der Schlüsseldatei wurden gelöscht: %2")
              .arg(removed.size())
              .arg(shown.join(QStringLiteral(", ")));
}

QStringList RestoreKeyFileBackup(const Backup& backup, const BackupPolicy& policy)
{
    const QString keyFile = RestoreTargetOf(backup);
    QByteArray bytes = ReadWholeFile(backup.path, kKeyFileReadLimit);
    KeyFileFormat format = KeyFileFormat::Plain;
    try {
        // Refused unless it reads as a key file; its secrets are not kept.
        std::optional<KeyFileContents> contents = ReadKeyFile(backup.path);
        if (!contents)  // gone since it was read
            throw KeyFileError(ProtectedKeyFileDamagedMessage(backup.path), 0);
        format = contents->format();
        WipeSecret(contents->keySequence);
        contents->pass.wipe();
        PendingBackup replaced = BackupKeyFileBeforeReplace(keyFile, format, policy);
        WriteFileAtomically(keyFile, bytes, FileAccess::OwnerOnly);
        replaced.keep();
    } catch (...) {
        WipeSecret(bytes);
        throw;
    }
    WipeSecret(bytes);
    if (format == KeyFileFormat::Protected)
        return RemovePlainKeyFileBackups(keyFile);
    return {};
}

}  // namespace zh
