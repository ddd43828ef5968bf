// Editing locks: who holds one, when it is stale (process gone, older than a
// day, unreadable), taking it over, and that the program's own files never
// show up among the documents.

#include "documents/document_names.h"
#include "documents/entry_documents.h"
#include "documents/edit_lock.h"
#include "platform/process_identity.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zh;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

// The pid of a process that has ended (and been reaped).
qint64 EndedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

QDateTime ParseDate(const QByteArray& lockFile)
{
    const qsizetype at = lockFile.indexOf("since=") + 6;
    return QDateTime::fromString(QString::fromUtf8(lockFile.mid(at, lockFile.indexOf('\n', at) - at)),
                                 Qt::ISODateWithMs);
}

QByteArray LockFile(const QString& host, qint64 pid, const QDateTime& since)
{
    return "user=anna\nhost=" + host.toUtf8() + "\npid=" + QByteArray::number(pid) +
        "\nsince=" + since.toString(Qt::ISODateWithMs).toUtf8() + '\n';
}

// The stale time of locks of other machines in these tests.
constexpr std::chrono::milliseconds kStale{200};

// A lock of the newer kind as the program writing it sees itself.
QByteArray NewLockFile(const ProcessIdentity& identity, const QDateTime& since, int renewed)
{
    return LockFile("pc9", identity.pid, since) + "lock=0123456789abcdef\nmachine=" + identity.machine +
        "\nboot=" + identity.boot + "\npidns=" + identity.pidNamespace + "\nrenewed=" +
        QByteArray::number(renewed) + '\n';
}

EditLock TakeLock(const QString& document, bool takeOver = false)
{
    auto result = AcquireEditLock(document, takeOver);
    if (!std::holds_alternative<EditLock>(result))
        qFatal("lock not taken");
    return std::get<EditLock>(std::move(result));
}

}  // namespace

class EditLockTest : public QObject {
    Q_OBJECT

private slots:
    void lockNamesItsHolderAndGoesWithIt();
    void staleOrLive_data();
    void staleOrLive();
    void takeOverLeavesTheNewHoldersFile();
    void locksOfOtherMachinesGoStaleOnlyUnrenewed_data();
    void locksOfOtherMachinesGoStaleOnlyUnrenewed();
    void renewalOnlyWhileTheFileIsStillThisLocks();
    void anUnreadableLockIsReadAgainFirst();
    void holderText();
    void ownFilesNeverListed();
    void tooLongNamesGetShortLockNames();
};

void EditLockTest::lockNamesItsHolderAndGoesWithIt()
{
    QTemporaryDir dir;
    const QString document = dir.filePath("giro.vl");
    const QString lockPath = EditLockPath(document);
    QCOMPARE(QFileInfo(lockPath).fileName(), QStringLiteral(".zhlock-giro%2Evl"));
    QVERIFY(!EditLockPath(dir.filePath("a.vl.vl%")).contains(".vl"));
    {
        const EditLock lock = TakeLock(document);
        QVERIFY(lock.stillHeld());
        // Who, where, which process, since when, a random name of this lock
        // and the document's name: nothing else, nothing secret.
        QStringList keys;
        for (const QByteArray& line : ReadBytes(lockPath).trimmed().split('\n'))
            keys.append(QString::fromUtf8(line.left(line.indexOf('='))));
        QCOMPARE(keys, QStringList({"user", "host", "pid", "since", "lock", "name", "machine", "boot", "pidns", "renewed"}));

        const std::optional<EditLockHolder> holder = ReadEditLock(document);
        QVERIFY(holder && !holder->stale);
        QVERIFY(!holder->user.isEmpty());
        QCOMPARE(holder->host, QSysInfo::machineHostName());
        QCOMPARE(holder->pid, QCoreApplication::applicationPid());
        QVERIFY(qAbs(holder->since.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        // A second one is told who holds it and takes nothing.
        auto second = AcquireEditLock(document, false);
        QVERIFY(std::holds_alternative<EditLockHolder>(second));
        QCOMPARE(std::get<EditLockHolder>(second).since, holder->since);
        QVERIFY(LiveEditLock(document).has_value());

        // Taken over by this same process in the same millisecond: the first
        // holder still knows that it lost it.
        const EditLock taken = std::get<EditLock>(AcquireEditLock(document, true, holder->since));
        QVERIFY(taken.stillHeld());
        QVERIFY(!lock.stillHeld());
    }
    QVERIFY(!QFileInfo::exists(lockPath));
    QVERIFY(!ReadEditLock(document).has_value());
}

void EditLockTest::staleOrLive_data()
{
    QTest::addColumn<QByteArray>("content");  // "<folder>": a folder in its place
    QTest::addColumn<bool>("stale");

    const QString thisHost = QSysInfo::machineHostName();
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 ended = EndedPid();
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(10, 0), QTimeZone::utc());
    QTest::newRow("running process here") << LockFile(thisHost, self, now.addSecs(-60)) << false;
    QTest::newRow("ended process here") << LockFile(thisHost, ended, now.addSecs(-60)) << true;
    // Whether a process of another machine runs is not known: only the age counts there.
    QTest::newRow("other machine, an hour") << LockFile("anderswo", ended, now.addSecs(-3600)) << false;
    QTest::newRow("other machine, 23 hours") << LockFile("anderswo", ended, now.addSecs(-23 * 3600)) << false;
    QTest::newRow("other machine, 25 hours") << LockFile("anderswo", ended, now.addSecs(-25 * 3600)) << true;
    QTest::newRow("running process here, 25 hours")
        << LockFile(thisHost, self, now.addSecs(-25 * 3600)) << true;
    QTest::newRow("garbage") << QByteArray("\x01\x02 kaputt") << true;
    QTest::newRow("no time") << QByteArray("user=anna\nhost=anderswo\npid=1\n") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("a folder") << QByteArray("<folder>") << true;
}

void EditLockTest::staleOrLive()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, stale);

    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(10, 0), QTimeZone::utc());
    QTemporaryDir dir;
    const QString document = dir.filePath("giro.vl");
    const QString lockPath = EditLockPath(document);
    if (content == "<folder>")
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(lockPath).fileName()));
    else
        WriteBytes(lockPath, content);

    const std::optional<EditLockHolder> holder = ReadEditLock(document, now);
    QVERIFY(holder.has_value());
    QCOMPARE(holder->stale, stale);
    QCOMPARE(LiveEditLock(document, now).has_value(), !stale);
    if (content == "<folder>")
        return;  // a folder is not replaced by a lock file
    auto taken = AcquireEditLock(document, false, now);
    QCOMPARE(std::holds_alternative<EditLock>(taken), stale);
    if (!stale)
        QCOMPARE(ReadBytes(lockPath), content);
}

void EditLockTest::takeOverLeavesTheNewHoldersFile()
{
    QTemporaryDir dir;
    const QString document = dir.filePath("giro.vl");
    EditLock first = TakeLock(document);
    // A second author who chose to take over; a millisecond later, so that
    // the two lock files differ even within one process.
    const QDateTime later = QDateTime::currentDateTimeUtc().addMSecs(1);
    auto second = AcquireEditLock(document, true, later);
    QVERIFY(std::holds_alternative<EditLock>(second));
    QVERIFY(!first.stillHeld());
    first.release();
    QVERIFY(std::get<EditLock>(second).stillHeld());
    std::get<EditLock>(second).release();
    QVERIFY(!QFileInfo::exists(EditLockPath(document)));
}

void EditLockTest::locksOfOtherMachinesGoStaleOnlyUnrenewed_data()
{
    QTest::addColumn<QByteArray>("machineId");  // the writer's raw ids; empty: this machine's
    QTest::addColumn<QByteArray>("bootId");
    QTest::addColumn<bool>("processEnded");
    QTest::addColumn<int>("clockMinutes");      // the writer's clock against this one
    QTest::addColumn<bool>("renewed");          // renewed while this program watched
    QTest::addColumn<bool>("staleAtOnce");
    QTest::addColumn<bool>("staleLater");       // after the stale time

    const QByteArray realMachine = QSysInfo::machineUniqueId();
    QTest::newRow("here, running") << QByteArray() << QByteArray() << false << 0 << false << false << false;
    QTest::newRow("here, ended") << QByteArray() << QByteArray() << true << 0 << false << true << true;
    for (int minutes : {-10, 10}) {
        const QByteArray clock = minutes < 0 ? " behind" : " ahead";
        QTest::newRow("other machine, unrenewed, clock" + clock)
            << QByteArray("andere-maschine") << QByteArray("boot-1") << true << minutes << false << false << true;
        QTest::newRow("other machine, renewed, clock" + clock)
            << QByteArray("andere-maschine") << QByteArray("boot-1") << true << minutes << true << false << false;
    }
    // The same machine booted since: its process numbers say nothing.
    QTest::newRow("this machine, earlier boot")
        << realMachine << QByteArray("frueherer-start") << true << 0 << false << false << true;
}

// The writer's ids come through the test hook; this program judges the lock
// by its own ids and by what it saw of the lock on its own clock.
void EditLockTest::locksOfOtherMachinesGoStaleOnlyUnrenewed()
{
    QFETCH(QByteArray, machineId);
    QFETCH(QByteArray, bootId);
    QFETCH(bool, processEnded);
    QFETCH(int, clockMinutes);
    QFETCH(bool, renewed);
    QFETCH(bool, staleAtOnce);
    QFETCH(bool, staleLater);

    SetEditLockTimingForTesting({kStale, kStale / 4});
    QTemporaryDir dir;
    const QString document = dir.filePath("giro.vl");
    SetMachineIdsForTesting(machineId, bootId);
    ProcessIdentity writer = ThisProcess();
    SetMachineIdsForTesting({}, {});
    if (processEnded)
        writer.pid = EndedPid();
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(60 * clockMinutes);
    WriteBytes(EditLockPath(document), NewLockFile(writer, since, 0));

    std::optional<EditLockHolder> holder = ReadEditLock(document);
    QVERIFY(holder && holder->renewing);
    QCOMPARE(holder->stale, staleAtOnce);
    // Past the stale time, renewed or not meanwhile.
    for (int renewal = 1; renewal <= 3; ++renewal) {
        std::this_thread::sleep_for(kStale / 2);
        if (renewed)
            WriteBytes(EditLockPath(document), NewLockFile(writer, since, renewal));
        holder = ReadEditLock(document);
    }
    QCOMPARE(holder->stale, staleLater);
    QCOMPARE(std::holds_alternative<EditLock>(AcquireEditLock(document, false)), staleLater);
    if (renewed)
        QVERIFY2(EditLockHolderText(*holder).contains(", zuletzt erneuert vor "),
                 qPrintable(EditLockHolderText(*holder)));
    SetEditLockTimingForTesting({});
}

// A renewal rewrites the file with a new count and the same start, and never
// brings back a lock that was taken over or removed.
void EditLockTest::renewalOnlyWhileTheFileIsStillThisLocks()
{
    QTemporaryDir dir;
    const QString document = dir.filePath("giro.vl");
    const QString lockPath = EditLockPath(document);
    {
        EditLock lock = TakeLock(document);
        const QByteArray before = ReadBytes(lockPath);
        QVERIFY(lock.renew());
        const QByteArray after = ReadBytes(lockPath);
        QVERIFY(after != before && after.contains("renewed=1\n"));
        QCOMPARE(ReadEditLock(document)->since, ParseDate(before));
        QVERIFY(lock.stillHeld());

        const EditLock other = std::get<EditLock>(AcquireEditLock(document, true));
        const QByteArray others = ReadBytes(lockPath);
        QVERIFY(!lock.renew());
        QCOMPARE(ReadBytes(lockPath), others);
    }
    EditLock lock = TakeLock(document);
    QVERIFY(QFile::remove(lockPath));
    QVERIFY(!lock.renew());
    QVERIFY(!QFileInfo::exists(lockPath));
}

// A caching mount may show a lock in the middle of its replacement: only a
// lock that is unreadable twice, a moment apart, counts as stale.
void EditLockTest::anUnreadableLockIsReadAgainFirst()
{
    QTemporaryDir dir;
    const QString document = dir.filePath("giro.vl");
    WriteBytes(EditLockPath(document), "user=an");
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteBytes(EditLockPath(document), NewLockFile(ThisProcess(), QDateTime::currentDateTimeUtc(), 0));
    });
    const std::optional<EditLockHolder> holder = ReadEditLock(document);
    writer.join();
    QVERIFY(holder && !holder->stale);
    QCOMPARE(holder->user, QStringLiteral("anna"));
}

void EditLockTest::holderText()
{
    const QDateTime since(QDate(2026, 12, 16), QTime(9, 5), QTimeZone::utc());
    const EditLockHolder holder{"anna", "pc1", 4711, since, false};
    const QString when = since.toLocalTime().toString("dd.MM.yyyy HH:mm");
    QCOMPARE(EditLockHolderText(holder), "anna auf pc1 (Prozess 4711) seit " + when);
    QCOMPARE(EditLockedMessage("/daten/giro.vl", holder),
             "Das Dokument /daten/giro.vl wird von anna auf pc1 (Prozess 4711) seit " + when +
                 " bearbeitet!");
    QCOMPARE(EditLockHolderText(EditLockHolder{{}, {}, 0, {}, true}),
             QStringLiteral("unbekannt (Sperrdatei nicht lesbar)"));
}

// Lock files, temporary files and the backup folder lie among the documents,
// but no tab or listing shows them.
void EditLockTest::ownFilesNeverListed()
{
    QTemporaryDir dir;
    const QString data = dir.path() + '/';
    for (const char* name : {"karte1.vl", "karte2.vl", ".zhtmp-0badf00d-42-0123456789ab", ".zhlock"})
        WriteBytes(data + name, "x");
    QVERIFY(QDir(data).mkdir(kBackupFolderName));
    const EditLock lock = TakeLock(data + "karte1.vl");
    WriteBytes(EditLockPath(data + "karte2"), "stale");  // an old lock of a document without extension

    QCOMPARE(EntryTabCaptions(data, "karte*"), QStringList({"karte1", "karte2"}));
    QCOMPARE(EntryTabCaptions(data, "*"), QStringList({"karte1", "karte2"}));
    QCOMPARE(EntryTabCaptions(data, "*.vl*"), QStringList({"karte1", "karte2"}));

    for (const char* own : {".zhlock", ".zhlock-karte1%2Evl", ".zhtmp-1-2-3", "Sicherung"})
        QVERIFY2(IsAuxiliaryFileName(own), own);
    for (const char* document : {"karte1.vl", "zhlock.vl", "Sicherung.vl", ".zhlockx"})
        QVERIFY2(!IsAuxiliaryFileName(document), document);
}

void EditLockTest::tooLongNamesGetShortLockNames()
{
    QTemporaryDir dir;
    // 255 bytes each, alike but for one letter near the end; and one that fits as it is.
    const QString first = dir.filePath(QString(125, QChar(0xe4)) + QStringLiteral("a.vlx"));
    const QString second = dir.filePath(QString(125, QChar(0xe4)) + QStringLiteral("b.vlx"));
    const QString fitting = dir.filePath(QStringLiteral("giro.vl"));
    QCOMPARE(QFileInfo(EditLockPath(fitting)).fileName(), QStringLiteral(".zhlock-giro%2Evl"));
    QVERIFY(EditLockPath(first) != EditLockPath(second));

    std::vector<EditLock> held;
    for (const QString& document : {first, second}) {
        QVERIFY(QFile::encodeName(QFileInfo(EditLockPath(document)).fileName()).size() <= 255);
        auto taken = AcquireEditLock(document, false);
        QVERIFY(std::holds_alternative<EditLock>(taken));
        held.push_back(std::get<EditLock>(std::move(taken)));
        // The whole name is a line of the lock file.
        QVERIFY(ReadBytes(EditLockPath(document))
                    .contains("\nname=" + QFileInfo(document).fileName().toUtf8() + "\n"));
        QVERIFY(LiveEditLock(document).has_value());
    }
    QVERIFY(IsAuxiliaryFileName(QFileInfo(EditLockPath(first)).fileName()));
    held.clear();
    QVERIFY(!QFileInfo::exists(EditLockPath(first)));
    QVERIFY(!QFileInfo::exists(EditLockPath(second)));
}

QTEST_GUILESS_MAIN(EditLockTest)
#include "tst_edit_lock.moc"
