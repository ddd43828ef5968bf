// A writer process for the tests of writers at the same time. It waits for a
// line on standard input (so that all start together), then:
//   concurrent_writer save DOCUMENT ROUNDS TAG [STALE_MS]
//     each round reads the document with its stamp, appends the line
//     "TAG <round>", takes a millisecond as an edit would, and saves it with
//     ReplaceIfUnchanged; prints
//     "applied TAG <round>" or "refused TAG <round>".
//   concurrent_writer add CATALOGUE COUNT TAG [STALE_MS]
//     adds COUNT entries "TAG <i>" to heading A; prints each number taken.
//   concurrent_writer restore BACKUP 1 TAG [STALE_MS]
//     restores the backup file BACKUP under the folder's lock; prints "restored".
//   concurrent_writer hold FOLDER COUNT TAG [STALE_MS]
//     COUNT times takes the folder's short lock and, while holding it, makes
//     FOLDER/inside exclusively (prints "overlap" when it is there already:
//     two holders at once), waits 20 ms and removes it; prints "held".
//   concurrent_writer stopsave DOCUMENT 1 TAG [STALE_MS]
//     one save as above that stops itself (SIGSTOP) while it holds the lock,
//     right after printing "holding"; it goes on when continued.
// STALE_MS sets the time after which an unrenewed busy mark counts as stale
// (renewed every fifth of it). Exits 0 when done, 1 (message on standard
// error) on an error.

#include "catalogue/catalogue_edits.h"
#include "catalogue_as_read.h"
#include "documents/checked_replace.h"
#include "documents/document_backups.h"
#include "platform/busy_mark.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"
#include "platform/read_file.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace zh;

namespace {

void Save(const QString& document, int rounds, const QByteArray& tag, const BackupPolicy& backups = {})
{
    for (int round = 0; round < rounds; ++round) {
        const StampedBytes read = ReadStampedFile(document);
        const QByteArray line = tag + ' ' + QByteArray::number(round);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ReplaceResult result =
            ReplaceIfUnchanged(document, read.stamp, read.bytes + line + '\n', backups);
        std::printf("%s %s\n", result.outcome == ReplaceOutcome::Replaced ? "applied" : "refused",
                    line.constData());
        std::fflush(stdout);
    }
}

// A save that stops while it holds the lock: the backup's clock is read
// under the lock, before the file is replaced.
void StoppedSave(const QString& document, const QByteArray& tag)
{
    BackupPolicy backups;
    backups.clock = [] {
        static bool stopped = false;
        if (!stopped) {
            stopped = true;
            std::printf("holding\n");
            std::fflush(stdout);
            std::raise(SIGSTOP);
        }
        return QDateTime::currentDateTimeUtc();
    };
    Save(document, 1, tag, backups);
}

void Add(const QString& catalogue, int count, const QByteArray& tag)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray caption = tag + ' ' + QByteArray::number(i);
        const std::optional<int> number = test::AddEntryNow(catalogue, 'A', caption, caption + ".vl");
        std::printf("%d\n", number.value_or(-1));
    }
}

void Restore(const QString& backupPath)
{
    const std::optional<Backup> backup = ParseBackupPath(backupPath);
    if (!backup)
        throw FileError(QStringLiteral("no backup: %1").arg(backupPath), 0);
    RestoreDataFileBackup(*backup, kDocumentReadLimit, {});
    std::printf("restored\n");
}

void Hold(const QString& folder, int count)
{
    const QByteArray inside = QFile::encodeName(QDir(folder).filePath(QStringLiteral("inside")));
    for (int i = 0; i < count; ++i) {
        const QString guarded = QDir(folder).filePath(QStringLiteral("x.vl"));
        const ExclusiveLock lock(FolderLockPath(guarded), kShortLockWait, guarded);
        const int fd = ::open(inside.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            std::printf("overlap\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (fd >= 0) {
            ::close(fd);
            ::unlink(inside.constData());
        }
        lock.verifyHeld(guarded);
        std::printf("held\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    const std::string mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const QByteArray tag = argv[4];
    if (argc == 6) {
        const std::chrono::milliseconds stale(std::atoi(argv[5]));
        SetBusyTimingForTesting({stale, stale / 5});
    }
    std::string go;
    std::getline(std::cin, go);
    try {
        if (mode == "save")
            Save(path, count, tag);
        else if (mode == "stopsave")
            StoppedSave(path, tag);
        else if (mode == "add")
            Add(path, count, tag);
        else if (mode == "restore")
            Restore(path);
        else if (mode == "hold")
            Hold(path, count);
        else
            return 2;
    } catch (const FileError& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
