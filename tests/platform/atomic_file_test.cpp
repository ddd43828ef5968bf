// Atomic replacement: the new bytes or the old file, never a part, and no
// temporary file left behind. Failures are made by means that hold for root.

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace zh;
using zh::test::FolderEntries;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

// Runs WriteFileAtomically in a fresh QTemporaryDir for each test and looks at the disk
// afterwards: bytes, mode, the names in the folder and a link at the target. The _data slots feed
// rows to their namesakes, one run for each row. Expected modes depend on the process umask, and
// the size-limit failure on a process-wide limit that is put back on leaving its scope. Failed
// writes are judged by the FileError they throw and by the old file still being whole.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

mode_t CurrentUmask()
{
    // The umask can be read only by setting it, so it is 0 for a moment; a file made by another
    // thread in between would get too wide a mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Lowers the largest file size the process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process; ignored, it lets the oversized write fail with
        // EFBIG instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit goes down. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

class AtomicFileTest : public QObject {
    Q_OBJECT

private slots:
    void writesNewAndReplacesOld();
    void permissions_data();
    void permissions();
    void failureLeavesOldFileWhole_data();
    void failureLeavesOldFileWhole();
    void writesThroughLink();
};

void AtomicFileTest::writesNewAndReplacesOld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("content.txt");
    WriteFileAtomically(path, "erste\r\n");
    QCOMPARE(ReadBytes(path), QByteArray("erste\r\n"));
    WriteFileAtomically(path, QByteArray(100000, 'z'));
    QCOMPARE(ReadBytes(path), QByteArray(100000, 'z'));
    // Empty content over 100000 bytes: the file must end up with size 0, with no tail of the
    // longer one.
    WriteFileAtomically(path, {});
    QCOMPARE(ReadBytes(path), QByteArray());
    QCOMPARE(FolderEntries(dir.path()), QStringList{"content.txt"});
}

void AtomicFileTest::permissions_data()
{
    QTest::addColumn<int>("oldMode");  // 0: no old file
    QTest::addColumn<bool>("ownerOnly");
    QTest::addColumn<int>("expected");  // -1: 0666 less the umask

    QTest::newRow("new file, default") << 0 << false << -1;
    QTest::newRow("new file, owner only") << 0 << true << 0600;
    QTest::newRow("replaced file keeps its mode") << 0640 << false << 0640;
    QTest::newRow("replaced file, owner only") << 0644 << true << 0600;
}

void AtomicFileTest::permissions()
{
    QFETCH(int, oldMode);
    QFETCH(bool, ownerOnly);
    QFETCH(int, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("zettelhort.ovl");
    if (oldMode != 0) {
        WriteBytes(path, "alt");
        // chmod is not cut by the umask, so the old file has exactly the row's mode.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
    }
    WriteFileAtomically(path, "geheim", ownerOnly ? FileAccess::OwnerOnly : FileAccess::Default);
    // With a umask of 022, a row with -1 expects 0666 & ~022 = 0644.
    const mode_t want = expected < 0 ? (0666 & ~CurrentUmask()) : mode_t(expected);
    QCOMPARE(ModeOf(path), want);
}

void AtomicFileTest::failureLeavesOldFileWhole_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("osError");

    QTest::newRow("folder is a regular file") << "under-file" << int(ENOTDIR);
    QTest::newRow("disk full (file size limit)") << "size-limit" << int(EFBIG);
    QTest::newRow("target is a folder") << "target-folder" << int(EISDIR);
}

void AtomicFileTest::failureLeavesOldFileWhole()
{
    QFETCH(QString, how);
    QFETCH(int, osError);

    QTemporaryDir dir;
    const QByteArray old = "[A]\r\nRoot=alt\r\n";
    QString path = dir.filePath("content.txt");
    WriteBytes(path, old);
    const QByteArray bigger(64 * 1024, 'n');

    try {
        if (how == "under-file") {
            WriteFileAtomically(path + "/x.ini", bigger);
        } else if (how == "size-limit") {
            // The limit ends with this block, also when the write throws, so the catch and the
            // checks below run without it.
            FileSizeLimit limit(4096);
            WriteFileAtomically(path, bigger);
        } else {
            QVERIFY(QDir(dir.path()).mkdir("folder"));
            WriteFileAtomically(dir.filePath("folder"), bigger);
        }
        QFAIL("the write did not fail");
    } catch (const FileError& error) {
        QCOMPARE(error.osError(), osError);
        QVERIFY2(error.text().contains(QDir::toNativeSeparators(dir.path())), qPrintable(error.text()));
    }
    QCOMPARE(ReadBytes(path), old);
    QStringList expected{"content.txt"};
    if (how == "target-folder")
        expected.append("folder");
    QCOMPARE(FolderEntries(dir.path()), expected);
}

void AtomicFileTest::writesThroughLink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ini");
    const QString link = dir.filePath("zettelhort.ini");
    WriteBytes(real, "alt");
    QVERIFY(QFile::link(real, link));
    WriteFileAtomically(link, "neu");
    // A rename onto the link itself would leave a regular file here and "alt" in the real file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(real), QByteArray("neu"));
}

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "atomic_file_test.moc"
