#pragma once
// Backups of the key file, in the folder "Sicherung" beside it
// (platform/backups.h): taken at every password change and restore, as the
// file was stored, readable by the owner only. A protected key file must not
// be undone by a copy: no plain backup is made when a plain file is replaced
// by a protected one, and once the key file is protected, the plain backups
// of it are removed.

#include "access/key_file.h"
#include "platform/backups.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zh {

// How many backups the settings file beside the key file keeps
// ([Optionen] Sicherungen).
BackupPolicy KeyFileBackupPolicy(const QString& keyFile);

// A backup of the key file before it is replaced by a file of `written`
// format; none of a plain file that a protected one replaces. Throws
// FileError when the backup cannot be made: the key file must then stay.
PendingBackup BackupKeyFileBeforeReplace(const QString& keyFile, KeyFileFormat written,
                                         const BackupPolicy& policy);

// Removes every plain backup of the key file; returns the paths removed.
QStringList RemovePlainKeyFileBackups(const QString& keyFile);

// What the command line says after removing them.
QString PlainKeyFileBackupsRemovedMessage(const QStringList& removed);

// Replaces the key file with a backup of it, byte for byte, keeping a backup
// of the key file it replaces. A backup that is no readable key file is
// refused (KeyFileError) before anything is written, since no login would be
// possible afterwards. Returns the plain backups removed because the key
// file is protected afterwards.
QStringList RestoreKeyFileBackup(const Backup& backup, const BackupPolicy& policy);

}  // namespace zh
