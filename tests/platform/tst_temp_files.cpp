// The temporary files of atomic writes: short names that say who writes
// them, and the removal of those whose writer is gone.

#include "platform/temp_files.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zh;
using zh::test::WriteBytes;

namespace {

// Above the kernel's largest process id: a process that certainly does not run.
constexpr std::int64_t kEndedPid = 0x7ffffff0;

void AgeBy(const QString& path, long seconds)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace

class TempFilesTest : public QObject {
    Q_OBJECT

private slots:
    void namesSayWhoWrites();
    void removesOnlyFilesWhoseWriterIsGone();
};

void TempFilesTest::namesSayWhoWrites()
{
    const QByteArray name = TempFileName(0x0a1b2c3d, 4711);
    QVERIFY2(name.startsWith(".zhtmp-0a1b2c3d-4711-"), name.constData());
    QCOMPARE(name.size(), 7 + 8 + 1 + 4 + 1 + 12);
    QVERIFY(!name.contains(".vl"));
    const std::optional<TempFileWriter> writer = WriterOfTempFile(name);
    QVERIFY(writer);
    QCOMPARE(writer->host, 0x0a1b2c3du);
    QCOMPARE(writer->pid, 4711);
    QVERIFY(NewTempFileName() != NewTempFileName());
    QCOMPARE(WriterOfTempFile(NewTempFileName())->pid, std::int64_t(::getpid()));

    for (const char* other : {"giro.vl", ".zhtmp-", ".zhtmp-0a1b2c3d-4711-abc",
                              ".zhtmp-0a1b2c3d--0123456789ab", ".zhtmp-0A1B2C3D-4711-0123456789ab",
                              ".zhtmp-0a1b2c3d-47x1-0123456789ab", "content.txt.tmp0123456789ab"})
        QVERIFY2(!WriterOfTempFile(other), other);
}

void TempFilesTest::removesOnlyFilesWhoseWriterIsGone()
{
    QTemporaryDir dir;
    const std::uint32_t here = ThisHost();
    const std::uint32_t elsewhere = here + 1;
    const std::int64_t running = ::getpid();
    constexpr long kDay = 24 * 60 * 60;

    struct Case {
        QByteArray name;
        long age;
        bool removed;
    };
    const Case cases[] = {
        {TempFileName(here, kEndedPid), 0, true},          // its writer has ended
        {TempFileName(here, running), 0, false},           // its writer still runs
        {TempFileName(here, running), kDay - 600, false},  // a slow writer, within the day
        {TempFileName(here, running), kDay + 600, true},   // older than a day, whoever writes it
        {TempFileName(elsewhere, kEndedPid), 0, false},    // another host's process is not known here
        {TempFileName(elsewhere, kEndedPid), kDay + 600, true},
        {"giro.vl", 10 * kDay, false},  // no name of ours
        {"content.txt.tmp0123456789ab", 10 * kDay, false},
    };
    QStringList kept;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QFile::decodeName(c.name));
        WriteBytes(path, "x");
        AgeBy(path, c.age);
        if (!c.removed)
            kept.append(QFile::decodeName(c.name));
    }
    // A link and a folder named like ours are left alone.
    const QString link = QFile::decodeName(TempFileName(here, kEndedPid));
    QVERIFY(QFile::link(dir.filePath("giro.vl"), dir.filePath(link)));
    const QString folder = QFile::decodeName(TempFileName(here, kEndedPid));
    QVERIFY(QDir(dir.path()).mkdir(folder));
    kept << link << folder;

    RemoveStaleTempFiles(dir.path());
    kept.sort();
    QCOMPARE(test::FolderEntries(dir.path()), kept);

    RemoveStaleTempFiles(dir.filePath("fehlt"));  // a missing folder is no error
}

QTEST_GUILESS_MAIN(TempFilesTest)
#include "tst_temp_files.moc"
