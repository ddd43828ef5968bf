// Atomic replacement: the new bytes or the old file, never a part, and no
// temporary file left behind. Failures are made by means that hold for root.

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/no_replace_move.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zh;
// Exercises three functions on a real temporary folder: WriteFileAtomically, which replaces,
// CreateFileAtomically, which must refuse a taken name, and MoveWithoutReplacing, which is called
// directly once for each NoReplaceMove value. The first two report failure by throwing FileError
// or FileExistsError, whose code and German text are compared; the third returns 0 or an errno
// value. After a failure the tests also compare the old bytes or the folder's entries. The
// metatype declared here lets NoReplaceMove travel as a data column from a _data slot to QFETCH.
Q_DECLARE_METATYPE(zh::NoReplaceMove)
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

mode_t CurrentUmask()
{
    // umask has no read-only form: setting 0 returns the old mask, and the next call puts it back.
    // The mask belongs to the whole process, so no other thread should create files meanwhile.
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
        // Set before the limit is lowered, since an unhandled SIGXFSZ would kill the test program
        // before write could return EFBIG.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // rlim_max keeps its old value; an unprivileged process could not raise it again once
        // lowered.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // Put back after the limit, so that the signal's default action does not return while the
        // low limit still holds.
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

// QtTest runs each slot without the _data ending as a test, once for each row if it has a _data
// slot. Each run makes its own QTemporaryDir, so rows cannot see each other's files.
class AtomicFileTest : public QObject {
    Q_OBJECT

private slots:
    void writesNewAndReplacesOld();
    void permissions_data();
    void permissions();
    void failureLeavesOldFileWhole_data();
    void failureLeavesOldFileWhole();
    void followsLinkChainToTheEnd();
    void createsOnlyNewFiles_data();
    void createsOnlyNewFiles();
    void movesWithoutReplacingEveryWay_data();
    void movesWithoutReplacingEveryWay();
    void longNamesFit();
};

namespace {

// Gives the part of the message up to the cause. Tests append the cause to compare the whole text,
// so a change of wording in the program has to be made here too.
QString CannotCreate(const QString& path)
{
    return QStringLiteral("Datei %1 kann nicht erstellt werden: ").arg(QDir::toNativeSeparators(path));
}

}  // namespace

void AtomicFileTest::writesNewAndReplacesOld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("content.txt");
    WriteFileAtomically(path, "erste\r\n");
    QCOMPARE(ReadBytes(path), QByteArray("erste\r\n"));
    WriteFileAtomically(path, QByteArray(100000, 'z'));
    QCOMPARE(ReadBytes(path), QByteArray(100000, 'z'));
    // The shrinking case: nothing of the 100000 bytes may remain behind the new, empty content.
    WriteFileAtomically(path, {});
    QCOMPARE(ReadBytes(path), QByteArray());
    // FolderEntries lists hidden names too, so a leftover temporary file with a leading dot would
    // show up here.
    QCOMPARE(test::FolderEntries(dir.path()), QStringList{"content.txt"});
}

void AtomicFileTest::permissions_data()
{
    QTest::addColumn<int>("oldMode");  // 0: no old file
    QTest::addColumn<bool>("ownerOnly");
    QTest::addColumn<int>("expected");  // -1: 0666 less the umask

    QTest::newRow("new file, default") << 0 << false << -1;
    QTest::newRow("new file, owner only") << 0 << true << 0600;
    QTest::newRow("replaced file keeps its mode") << 0640 << false << 0640;
    // The one row where the old mode must give way: 0644 would leave the content readable by
    // others.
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
        // Sets the mode after creation, where the umask no longer takes bits away; 0640 stays 0640
        // whatever the mask.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
    }
    WriteFileAtomically(path, "geheim", ownerOnly ? FileAccess::OwnerOnly : FileAccess::Default);
    // The umask is read at run time because it differs between environments: 022 gives 0644, 077
    // gives 0600.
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

    // Fixed before the try so that the catch can build the expected message from it. The
    // "under-file" row uses content.txt as if it were a folder, giving content.txt/x.ini;
    // "size-limit" writes to content.txt itself.
    const QString target = how == "under-file" ? path + "/x.ini"
        : how == "target-folder"               ? dir.filePath("folder")
                                               : path;
    try {
        if (how == "size-limit") {
            // 64 KiB against 4096 bytes makes the write fail partway. Unwinding lifts the limit
            // before the catch body runs, so test output is not cut by it.
            FileSizeLimit limit(4096);
            WriteFileAtomically(target, bigger);
        } else {
            if (how == "target-folder")
                QVERIFY(QDir(dir.path()).mkdir("folder"));
            WriteFileAtomically(target, bigger);
        }
        QFAIL("the write did not fail");
    } catch (const FileError& error) {
        QCOMPARE(error.osError(), osError);
        // The message has to name the target as the caller gave it, not a temporary file that the
        // write may have been busy with.
        QVERIFY2(error.text().startsWith(CannotCreate(target)), qPrintable(error.text()));
        QVERIFY2(!error.text().contains("Systemfehler"), qPrintable(error.text()));
    }
    // Holds for all three rows: content.txt is the target, the false folder or a mere neighbour,
    // and keeps its bytes each time.
    QCOMPARE(ReadBytes(path), old);
    QStringList expected{"content.txt"};
    if (how == "target-folder")
        expected.append("folder");
    QCOMPARE(test::FolderEntries(dir.path()), expected);
}

void AtomicFileTest::followsLinkChainToTheEnd()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ovl");
    WriteBytes(real, "alt");
    QVERIFY(QFile::link("real.ovl", dir.filePath("middle")));  // relative to its folder
    // The chain is zettelhort.ovl, middle, real.ovl, with an absolute link first and a relative
    // one second, so both kinds have to be resolved.
    QVERIFY(QFile::link(dir.filePath("middle"), dir.filePath("zettelhort.ovl")));
    WriteFileAtomically(dir.filePath("zettelhort.ovl"), "neu", FileAccess::OwnerOnly);
    QCOMPARE(ReadBytes(real), QByteArray("neu"));
    // Replacing either link instead of the file at the end would turn it into a regular file and
    // break the chain for later readers.
    QVERIFY(QFileInfo(dir.filePath("middle")).isSymLink());
    QVERIFY(QFileInfo(dir.filePath("zettelhort.ovl")).isSymLink());
    QCOMPARE(test::FolderEntries(dir.path()), (QStringList{"middle", "real.ovl", "zettelhort.ovl"}));

    // A cycle is refused with its cause, and nothing is made.
    QVERIFY(QFile::link(dir.filePath("ring2"), dir.filePath("ring1")));
    // A symbolic link stores only a path, so ring1 could be made before ring2 existed. Now each
    // leads to the other and no real file is ever reached.
    QVERIFY(QFile::link(dir.filePath("ring1"), dir.filePath("ring2")));
    try {
        WriteFileAtomically(dir.filePath("ring1"), "neu");
        QFAIL("a cycle of links was written through");
    } catch (const FileError& error) {
        QCOMPARE(error.osError(), ELOOP);
        // The text names ring1, the link that was passed in, and not another member of the ring.
        QCOMPARE(error.text(),
                 CannotCreate(dir.filePath("ring1")) + "zu viele symbolische Verknüpfungen hintereinander");
    }
    // Three names from the chain and two from the ring. FolderEntries asks for QDir::System, which
    // is what lists links that lead to no file.
    QCOMPARE(test::FolderEntries(dir.path()).size(), 5);
}

void AtomicFileTest::createsOnlyNewFiles_data()
{
    QTest::addColumn<QString>("occupant");  // what is at the name already

    QTest::newRow("free name") << "";
    QTest::newRow("a file") << "file";
    // Size does not matter: a file of 0 bytes occupies its name as much as a full one.
    QTest::newRow("an empty file") << "empty";
    // A check that follows links, such as stat, would report this name as free.
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a folder") << "folder";
}

void AtomicFileTest::createsOnlyNewFiles()
{
    QFETCH(QString, occupant);

    QTemporaryDir dir;
    const QString path = dir.filePath("neu.vl");
    if (occupant == "file")
        WriteBytes(path, "alt");
    else if (occupant == "empty")
        WriteBytes(path, {});
    else if (occupant == "dangling")
        QVERIFY(QFile::link(dir.filePath("nirgends"), path));
    else if (occupant == "folder")
        QVERIFY(QDir(dir.path()).mkdir("neu.vl"));
    // Taken after the occupant is in place, so a refusal can be shown to have added and removed
    // nothing.
    const QStringList before = test::FolderEntries(dir.path());

    try {
        CreateFileAtomically(path, "neu");
        // Reached only if the create returned normally, which is right for the free name and wrong
        // for each occupied one.
        QVERIFY2(occupant.isEmpty(), "a taken name was written");
        QCOMPARE(ReadBytes(path), QByteArray("neu"));
        QCOMPARE(ModeOf(path), 0666 & ~CurrentUmask());
    } catch (const FileExistsError& error) {
        // Only FileExistsError is caught, so a refusal by another exception type does not pass.
        // For the free name even this one is a failure.
        QVERIFY2(!occupant.isEmpty(), qPrintable(error.text()));
        QCOMPARE(error.osError(), EEXIST);
        QCOMPARE(error.text(), CannotCreate(path) + "die Datei existiert schon");
        QCOMPARE(test::FolderEntries(dir.path()), before);
        if (occupant == "file")
            QCOMPARE(ReadBytes(path), QByteArray("alt"));
    }
    // Holds for each row, taken or free. With the dangling link, a second entry "nirgends" would
    // mean that the create went through the link.
    QCOMPARE(test::FolderEntries(dir.path()), QStringList{"neu.vl"});
}

void AtomicFileTest::movesWithoutReplacingEveryWay_data()
{
    QTest::addColumn<NoReplaceMove>("way");

    QTest::newRow("rename that refuses") << NoReplaceMove::Rename;
    QTest::newRow("hard link") << NoReplaceMove::Link;
    QTest::newRow("claimed name") << NoReplaceMove::Claim;
}

// Each way the file systems leave: a free name is taken, a taken one refused.
void AtomicFileTest::movesWithoutReplacingEveryWay()
{
    QFETCH(NoReplaceMove, way);

    QTemporaryDir dir;
    const QByteArray temp = QFile::encodeName(dir.filePath(".zhtmp-neu"));
    const QByteArray target = QFile::encodeName(dir.filePath("neu.vl"));
    WriteBytes(QFile::decodeName(temp), "neu");
    // This function does not throw: 0 means moved, otherwise the result is the errno value itself.
    QCOMPARE(MoveWithoutReplacing(temp.constData(), target.constData(), way), 0);
    QCOMPARE(ReadBytes(QFile::decodeName(target)), QByteArray("neu"));
    (void)::unlink(temp.constData());

    // The unlink before this matters: if temp were still a second hard link to the target,
    // WriteBytes would truncate the shared file and put "zweite" into the target too.
    WriteBytes(QFile::decodeName(temp), "zweite");
    QCOMPARE(MoveWithoutReplacing(temp.constData(), target.constData(), way), EEXIST);
    QCOMPARE(ReadBytes(QFile::decodeName(target)), QByteArray("neu"));
    // A refused move leaves the source with its bytes, and the dangling-link case below uses the
    // same file again.
    QCOMPARE(ReadBytes(QFile::decodeName(temp)), QByteArray("zweite"));

    const QByteArray dangling = QFile::encodeName(dir.filePath("link.vl"));
    QCOMPARE(::symlink("nirgends", dangling.constData()), 0);
    QCOMPARE(MoveWithoutReplacing(temp.constData(), dangling.constData(), way), EEXIST);
    QVERIFY(QFileInfo(QFile::decodeName(dangling)).isSymLink());
    // Opening the link's name for creation without O_EXCL would make "nirgends" at its far end.
    QVERIFY(!QFile::exists(dir.filePath("nirgends")));
}

// The temporary name does not grow with the target's: a name that fits the
// file system's limit is written, replaced and created; one beyond it is
// refused with a cause in words.
void AtomicFileTest::longNamesFit()
{
    QTemporaryDir dir;
    const QString longest = QString(126, QChar(0xE4)) + ".vl";  // 255 bytes in UTF-8
    // 126 letters of two bytes and three bytes for ".vl" make 252 + 3 = 255. The check stops the
    // test where file names are encoded otherwise and the count would not hold.
    QCOMPARE(QFile::encodeName(longest).size(), 255);
    const QString path = dir.filePath(longest);
    WriteFileAtomically(path, "erste");
    WriteFileAtomically(path, "zweite");
    QCOMPARE(ReadBytes(path), QByteArray("zweite"));
    // Another letter of two bytes gives a second name of 255 bytes that is still free, as
    // CreateFileAtomically needs.
    const QString created = dir.filePath(QString(126, QChar(0xF6)) + ".vl");
    CreateFileAtomically(created, "neu");
    QCOMPARE(ReadBytes(created), QByteArray("neu"));
    QCOMPARE(test::FolderEntries(dir.path()).size(), 2);

    // One letter more makes 127 * 2 + 3 = 257 bytes.
    const QString tooLong = dir.filePath(QString(127, QChar(0xE4)) + ".vl");
    try {
        WriteFileAtomically(tooLong, "x");
        QFAIL("a name beyond the limit was written");
    } catch (const FileError& error) {
        QCOMPARE(error.text(), CannotCreate(tooLong) + "der Name ist zu lang");
    }
}

// Supplies main with a QCoreApplication, so the tests need no display. The moc include follows
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_atomic_file.moc"
