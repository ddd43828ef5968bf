// The short lock between writers: a second holder waits and then gets a
// German refusal; the lock ends with its holder; a lock file that cannot be
// made is refused with its cause.

#include "platform/exclusive_lock.h"
#include "platform/file_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace zh;
using namespace std::chrono_literals;

class ExclusiveLockTest : public QObject {
    Q_OBJECT

private slots:
    void secondHolderIsRefusedUntilTheFirstEnds();
    void lockFileThatCannotBeMade();
    void folderLockPathLiesBesideTheFile();
};

// Two locks of one process exclude each other as two processes' locks do.
void ExclusiveLockTest::secondHolderIsRefusedUntilTheFirstEnds()
{
    QTemporaryDir dir;
    const QString lockFile = dir.filePath(".zhlock");
    const QString guarded = dir.filePath("content.txt");
    std::optional<ExclusiveLock> first;
    first.emplace(lockFile, 0ms);
    try {
        ExclusiveLock second(lockFile, 0ms, guarded);
        QFAIL("a second holder got the lock");
    } catch (const FileError& error) {
        QCOMPARE(error.text(), LockBusyMessage(guarded));
        QCOMPARE(error.text(),
                 QStringLiteral("Datei %1 wird gerade von einem anderen Programm geändert. "
                                "Bitte versuchen Sie es gleich noch einmal!")
                     .arg(QDir::toNativeSeparators(guarded)));
    }
    first.reset();
    ExclusiveLock again(lockFile, 0ms);
}

void ExclusiveLockTest::lockFileThatCannotBeMade()
{
    QTemporaryDir dir;
    const QString guarded = dir.filePath("fehlt/content.txt");
    try {
        ExclusiveLock lock(FolderLockPath(guarded), 0ms, guarded);
        QFAIL("locked in a folder that does not exist");
    } catch (const FileError& error) {
        QCOMPARE(error.text(),
                 QStringLiteral("Datei %1 kann nicht gesperrt werden: Verzeichnis nicht gefunden")
                     .arg(QDir::toNativeSeparators(guarded)));
    }
}

void ExclusiveLockTest::folderLockPathLiesBesideTheFile()
{
    QCOMPARE(FolderLockPath("/daten/geheim/giro.vl"), QStringLiteral("/daten/geheim/.zhlock"));
}

QTEST_GUILESS_MAIN(ExclusiveLockTest)
#include "tst_exclusive_lock.moc"
