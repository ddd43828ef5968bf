#pragma once
// Backups of what a write replaces. Before a file is replaced, its stored
// bytes are copied as they are (a document stays encrypted) into the folder
// "Sicherung" beside it, and the newest `kept` copies of each file are kept.
//
// A backup is named after the file it was taken from and the time, so that
// the names of one file sort by time:
//   <name>~<yyyyMMdd-HHmmss-zzz>[-<n>].bak     (UTC; n counts copies of one millisecond)
// where every "." of the name is written "%2E" and every "%" "%25". A backup's
// name therefore holds no "." but the one of ".bak": no pattern of the
// catalogue, which always holds ".vl", can list a backup as a document.
//
// A name that would be too long for the file system (platform/short_file_names.h)
// is shortened, and a companion file "<shortened name>.name" beside the
// backups keeps the whole name; a backup's bytes are always the file's.
//
// Backups are written create-or-fail. The folder takes the group permissions
// of the folder it lies in, and so does each backup, never more open than the
// file it copies; the others get none.

#include "platform/atomic_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace zh {

inline const QString kBackupFolderName = QStringLiteral("Sicherung");
// [Optionen] Sicherungen of the settings file.
inline constexpr int kDefaultBackupsKept = 3;

struct BackupPolicy {
    int kept = kDefaultBackupsKept;    // how many backups of one file are kept; 0: none are made
    std::function<QDateTime()> clock;  // now; empty: the system clock (tests inject one)
    bool ownerOnly = false;            // backups readable by their owner only, whatever the file's access
};

struct Backup {
    QString path;      // the backup file
    QString original;  // the file name it was taken from
    QDateTime time;    // when, UTC, to the millisecond
    int sequence = 0;  // the how-manieth copy within that millisecond, from 0
};

// The folder "Sicherung" beside the file at `path`.
QString BackupFolderOf(const QString& path);

// The backup name of `original` at `time` (UTC) as above.
QString BackupFileName(const QString& original, const QDateTime& time, int sequence = 0);

// The backup that `path` names, or nothing when its file name is no backup
// name (the folder is not checked).
std::optional<Backup> ParseBackupPath(const QString& path);

// The backups in `folder`, of `original` only unless it is empty; sorted by
// original name, then oldest first.
std::vector<Backup> ListBackups(const QString& folder, const QString& original = {});

// Throws FileError ("Ordner <folder> kann nicht gelesen werden: <cause>")
// when the backup folder is there but cannot be read or searched, so that
// its backups are not taken for none.
void CheckBackupFolderReadable(const QString& folder);

// Removes what killed writers left in `folder` and in its Sicherung folder
// (platform/temp_files.h).
void RemoveStaleTempFilesWithBackups(const QString& folder);

// The file a backup restores: its original name beside the Sicherung folder.
QString RestoreTargetOf(const Backup& backup);

// A backup just taken of a file about to be replaced. keep() once the
// replace has succeeded: the oldest backups beyond the policy's count go. If
// it is dropped without keep(), the replace failed and the file is as it was,
// so the new backup is removed again (and the folder, when it is empty then)
// and no older one is lost.
class PendingBackup {
public:
    PendingBackup() = default;
    PendingBackup(QString path, QString original, int kept, QString companion = {});
    PendingBackup(PendingBackup&& other) noexcept;
    PendingBackup& operator=(PendingBackup&& other) noexcept;
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;
    ~PendingBackup();

    // `spare`: a backup that must stay whatever its age (the one a restore
    // just put back).
    void keep(const QString& spare = {});
    // Empty when no backup was taken.
    const QString& path() const { return path_; }

private:
    QString path_;
    QString original_;
    int kept_ = 0;
    QString companion_;  // made for this backup: goes with it when it is not kept
};

// Copies `previous`, the bytes that are about to be replaced at `path`, into
// its Sicherung folder. Takes nothing when the policy keeps none. Throws
// FileError (BackupFailedMessage) when the copy cannot be made: the caller
// must then leave the file as it is.
PendingBackup BackupBytesBeforeReplace(const QString& path, const QByteArray& previous,
                                       const BackupPolicy& policy);

// The same for what is at `path` now, read checked (at most `readLimit`
// bytes). Nothing at the path: nothing to keep. A file that cannot be read
// throws its FileReadError: it is not replaced either.
PendingBackup BackupBeforeReplace(const QString& path, qint64 readLimit, const BackupPolicy& policy);

// Replaces the file (WriteFileAtomically) after a backup of what it held.
// `spare` as for PendingBackup::keep.
void ReplaceKeepingBackup(const QString& path, const QByteArray& bytes, qint64 readLimit,
                          const BackupPolicy& policy, FileAccess access = FileAccess::Default,
                          const QString& spare = {});

// One backup of a file for a run of changes, such as one opening of the
// catalogue editor: the first change that succeeds keeps a backup of the file
// as it was before it; later changes take none. A change that fails (its
// write throws) keeps none, so the next one tries again.
class BackupOnce {
public:
    BackupOnce(QString path, qint64 readLimit, BackupPolicy policy);

    // Runs `write`, which changes the file, after the backup; returns what it returns.
    template <class Write>
    decltype(auto) change(Write&& write)
    {
        PendingBackup backup = take();
        if constexpr (std::is_void_v<std::invoke_result_t<Write>>) {
            std::forward<Write>(write)();
            kept(backup);
        } else {
            decltype(auto) result = std::forward<Write>(write)();
            kept(backup);
            return result;
        }
    }

private:
    PendingBackup take();
    void kept(PendingBackup& backup);

    QString path_;
    qint64 readLimit_;
    BackupPolicy policy_;
    bool taken_ = false;
};

// Replaces the backup's target with the backup's bytes, byte for byte,
// keeping a backup of what the target held; the rotation never removes the
// backup restored, so that its version stays findable also when the restore
// is overtaken. Returns the bytes restored. Throws FileError.
QByteArray RestoreBackup(const Backup& backup, qint64 readLimit, const BackupPolicy& policy,
                         FileAccess access = FileAccess::Default);

// Removes every backup of `original` in `folder`, and the companion file
// of its shortened names. Throws FileError ("Die Sicherung <name> kann nicht
// entfernt werden: <cause>") at the first that cannot be removed; those
// removed before it stay removed.
void RemoveAllBackupsOf(const QString& folder, const QString& original);

// "Die Sicherung von <path> kann nicht angelegt werden, die Datei bleibt, wie
// sie ist: <cause>"
QString BackupFailedMessage(const QString& path, const QString& cause);

}  // namespace zh
