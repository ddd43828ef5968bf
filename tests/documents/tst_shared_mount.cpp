// Writers on one folder seen through two mounts that each cache attributes
// and grant record locks on their own (tests/documents/twice_mounted.h): no
// save reported as applied is lost, no catalogue number is handed out twice,
// a stale busy mark is broken by one waiter only, a writer stopped past the
// stale time never reports a lost write as saved, and a read never returns
// part of a replaced file.

#include "catalogue/catalogue.h"
#include "platform/atomic_file.h"
#include "platform/backups.h"
#include "platform/read_file.h"
#include "test_files.h"
#include "twice_mounted.h"
#include "writer_processes.h"

#include <QSet>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using zh::test::ReadBytes;
using zh::test::TwiceMounted;
using zh::test::WriteBytes;
using zh::test::WriterRun;

namespace {

// The stale time the helpers use: short, so that the tests are quick.
const QString kStaleMs = QStringLiteral("600");

#define REQUIRE_MOUNTS(mounts) \
    if (!(mounts).error().isEmpty()) \
        QFAIL(qPrintable((mounts).error()))

// Whether the helper process `pid` is stopped.
bool IsStopped(qint64 pid)
{
    const QByteArray stat = ReadBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end > 0 && stat.mid(end + 2, 1) == "T";
}

}  // namespace

class SharedMountTest : public QObject {
    Q_OBJECT

private slots:
    void savesThroughTwoClientsAreNeverLost_data();
    void savesThroughTwoClientsAreNeverLost();
    void entriesAddedThroughTwoMountsGetNumbersOfTheirOwn();
    void twoRestoresAtOnceKeepBothVersions();
    void aStaleMarkIsBrokenByOneWaiterOnly();
    void aWriterStoppedPastTheStaleTimeNeverReportsALostWrite();
    void aReplacedFileIsNeverReadInPart();
};

void SharedMountTest::savesThroughTwoClientsAreNeverLost_data()
{
    QTest::addColumn<bool>("besideTheServer");
    QTest::newRow("two mounts") << false;
    QTest::newRow("the folder itself and a mount") << true;
}

// Each save appends its own line to what its writer read; a save that went
// over a version it had not read drops that version's lines.
void SharedMountTest::savesThroughTwoClientsAreNeverLost()
{
    QFETCH(bool, besideTheServer);
    constexpr int kRounds = 30;
    TwiceMounted mounts;
    REQUIRE_MOUNTS(mounts);
    WriteBytes(mounts.folder() + "/giro.vl", "Anfang\n");

    const QString one = (besideTheServer ? mounts.folder() : mounts.first()) + "/giro.vl";
    const QString two = mounts.second() + "/giro.vl";
    const std::vector<WriterRun> runs =
        zh::test::RunWriters({{"save", one, QString::number(kRounds), "eins", kStaleMs},
                              {"save", two, QString::number(kRounds), "zwei", kStaleMs}});
    QSet<QByteArray> applied;
    for (const WriterRun& run : runs) {
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        for (const QByteArray& line : run.output.trimmed().split('\n'))
            if (line.startsWith("applied "))
                applied.insert(line.mid(8));
    }
    QList<QByteArray> written = ReadBytes(mounts.folder() + "/giro.vl").trimmed().split('\n');
    QCOMPARE(written.takeFirst(), QByteArray("Anfang"));
    QCOMPARE(QSet<QByteArray>(written.begin(), written.end()), applied);
    QCOMPARE(written.size(), applied.size());
    QVERIFY(!applied.isEmpty());
}

void SharedMountTest::entriesAddedThroughTwoMountsGetNumbersOfTheirOwn()
{
    constexpr int kEach = 50;
    TwiceMounted mounts;
    REQUIRE_MOUNTS(mounts);
    WriteBytes(mounts.folder() + "/content.txt", "[A]\r\nRoot=Karten\r\n");

    const std::vector<WriterRun> runs = zh::test::RunWriters(
        {{"add", mounts.first() + "/content.txt", QString::number(kEach), "links", kStaleMs},
         {"add", mounts.second() + "/content.txt", QString::number(kEach), "rechts", kStaleMs}});
    QSet<QByteArray> numbers;
    for (const WriterRun& run : runs) {
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        for (const QByteArray& number : run.output.trimmed().split('\n'))
            numbers.insert(number);
    }
    QCOMPARE(numbers.size(), 2 * kEach);

    const zh::Catalogue read = zh::ReadCatalogue(mounts.folder() + "/content.txt");
    QCOMPARE(read.headings.size(), 1u);
    QSet<int> distinct;
    for (const zh::CatalogueEntry& entry : read.headings.front().entries)
        distinct.insert(entry.number);
    QCOMPARE(read.headings.front().entries.size(), std::size_t(2 * kEach));
    QCOMPARE(distinct.size(), 2 * kEach);
}

// Two clients restore two earlier versions at once: afterwards each version
// is still there, as the document or among its backups.
void SharedMountTest::twoRestoresAtOnceKeepBothVersions()
{
    TwiceMounted mounts;
    REQUIRE_MOUNTS(mounts);
    const QString backups = mounts.folder() + "/Sicherung";
    QVERIFY(QDir().mkpath(backups));
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString eins = backups + "/" + zh::BackupFileName("giro.vl", start);
    const QString zwei = backups + "/" + zh::BackupFileName("giro.vl", start.addSecs(1));
    WriteBytes(eins, "eins\n");
    WriteBytes(zwei, "zwei\n");
    WriteBytes(mounts.folder() + "/giro.vl", "drei\n");

    const QString shownEins = QString(eins).replace(mounts.folder(), mounts.first());
    const QString shownZwei = QString(zwei).replace(mounts.folder(), mounts.second());
    for (const WriterRun& run : zh::test::RunWriters({{"restore", shownEins, "1", "a", kStaleMs},
                                                      {"restore", shownZwei, "1", "b", kStaleMs}}))
        QVERIFY2(run.exitCode == 0, run.errors.constData());

    QSet<QByteArray> versions{ReadBytes(mounts.folder() + "/giro.vl")};
    for (const zh::Backup& backup : zh::ListBackups(backups))
        versions.insert(ReadBytes(backup.path));
    for (const QByteArray& version : {"eins\n", "zwei\n", "drei\n"})
        QVERIFY2(versions.contains(version), version);
}

// A mark left by a holder that is gone (another machine's, never renewed):
// the waiters on both mounts break it, and never two hold the lock at once.
void SharedMountTest::aStaleMarkIsBrokenByOneWaiterOnly()
{
    TwiceMounted mounts;
    REQUIRE_MOUNTS(mounts);
    WriteBytes(mounts.folder() + "/.zhlock.busy",
               "user=bert\nhost=pc9\npid=4711\nmachine=ffff\nboot=eeee\npidns=pid:[1]\nlock=0123456789abcdef\n"
               "renewed=0\n");
    const std::vector<WriterRun> runs = zh::test::RunWriters(
        {{"hold", mounts.first(), "5", "a", kStaleMs}, {"hold", mounts.second(), "5", "b", kStaleMs}});
    for (const WriterRun& run : runs) {
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        QCOMPARE(run.output, QByteArray("held\n").repeated(5));
    }
    QVERIFY(!QFile::exists(mounts.folder() + "/.zhlock.busy"));
    QCOMPARE(zh::test::FolderEntries(mounts.folder()), QStringList{".zhlock"});
}

// The first writer stops while it holds the lock, for longer than the stale
// time; the second breaks its mark and saves. When the first goes on, it must
// not report its save as applied unless its line is in the file.
void SharedMountTest::aWriterStoppedPastTheStaleTimeNeverReportsALostWrite()
{
    TwiceMounted mounts;
    REQUIRE_MOUNTS(mounts);
    WriteBytes(mounts.folder() + "/giro.vl", "Anfang\n");

    const auto stopped =
        zh::test::StartWriters({{"stopsave", mounts.first() + "/giro.vl", "1", "eins", kStaleMs}});
    zh::test::ReleaseWriters(stopped);
    QProcess& first = *stopped.front();
    QVERIFY(first.waitForReadyRead(20000));
    QCOMPARE(first.readLine(), QByteArray("holding\n"));
    QTRY_VERIFY_WITH_TIMEOUT(IsStopped(first.processId()), 10000);

    const std::vector<WriterRun> second =
        zh::test::RunWriters({{"save", mounts.second() + "/giro.vl", "1", "zwei", kStaleMs}});
    QVERIFY2(second.front().exitCode == 0, second.front().errors.constData());
    QCOMPARE(second.front().output, QByteArray("applied zwei 0\n"));

    ::kill(pid_t(first.processId()), SIGCONT);
    const WriterRun resumed = zh::test::Finish(first);
    const QByteArray written = ReadBytes(mounts.folder() + "/giro.vl");
    QVERIFY2(written.contains("zwei 0\n"), written.constData());
    if (resumed.output.contains("applied eins 0"))
        QVERIFY2(written.contains("eins 0\n"), written.constData());
    else
        QVERIFY2(resumed.exitCode == 1 && resumed.errors.contains("nicht sicher gespeichert"),
                 resumed.errors.constData());
}

// One client replaces the file with a longer version right after the other
// read the shorter one and looked at its size (as a listing does): the
// second client's cached size must not cut the new version short.
void SharedMountTest::aReplacedFileIsNeverReadInPart()
{
    TwiceMounted mounts;
    REQUIRE_MOUNTS(mounts);
    const QString writer = mounts.first() + "/giro.vl";
    const QString reader = mounts.second() + "/giro.vl";
    for (int round = 0; round < 30; ++round) {
        zh::WriteFileAtomically(writer, "Versio\n");
        QCOMPARE(zh::ReadWholeFile(reader, zh::kDocumentReadLimit), QByteArray("Versio\n"));
        struct stat listed {};
        QCOMPARE(::stat(QFile::encodeName(reader).constData(), &listed), 0);
        QCOMPARE(listed.st_size, 7);
        const QByteArray longer = "Version " + QByteArray::number(round) + " ist länger als die erste\n";
        zh::WriteFileAtomically(writer, longer);
        QCOMPARE(zh::ReadWholeFile(reader, zh::kDocumentReadLimit), longer);
    }
}

QTEST_GUILESS_MAIN(SharedMountTest)
#include "tst_shared_mount.moc"
