// Two accounts of one group on a folder set up for sharing (group-writable,
// umask 002) save documents, change the catalogue and restore in turn, with
// backups on. Each runs in a child process with its own user id and the
// shared group id; no accounts need to exist.

#include "child_process.h"
#include "documents/document_backups.h"
#include "platform/backups.h"
#include "platform/file_error.h"
#include "platform/read_file.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zh;
using zh::test::ChildIds;
using zh::test::ReadBytes;
using zh::test::RunInChildAs;
using zh::test::WriteBytes;

namespace {

constexpr gid_t kGroup = 60300;
const ChildIds kAnna{60301, kGroup};
const ChildIds kBernd{60302, kGroup};
constexpr mode_t kSharedUmask = 002;

const BackupPolicy kThree{3, {}};

// A save, a catalogue change and a restore of the oldest backup of the document.
void WriteEverything(const QString& folder, const QByteArray& who)
{
    const QString document = folder + QStringLiteral("/giro.vl");
    const QString catalogue = folder + QStringLiteral("/content.txt");
    try {
        ReplaceDocument(document, who, kThree);
        CatalogueBackupSession(catalogue, kThree).change([&] {
            WriteFileAtomically(catalogue, "[A]\r\nRoot=" + who);
        });
        const std::vector<Backup> backups =
            ListBackups(folder + QStringLiteral("/Sicherung"), QStringLiteral("giro.vl"));
        QVERIFY(!backups.empty());
        RestoreDataFileBackup(backups.front(), kDocumentReadLimit, kThree);
    } catch (const FileError& error) {
        QFAIL(qPrintable(error.text()));
    }
}

}  // namespace

class SharedBackupsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twoAccountsWriteInTurn();
    void ownerOnlyFolderIsOpenedUpByItsOwner();

private:
    QString sharedFolder(const QTemporaryDir& dir);
};

void SharedBackupsTest::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run as two users");
}

// The data folder as docs/shared-folders.md sets it up: the group's, group-writable, set-group-ID.
QString SharedBackupsTest::sharedFolder(const QTemporaryDir& dir)
{
    const QString folder = dir.path();
    WriteBytes(folder + QStringLiteral("/giro.vl"), "0");
    WriteBytes(folder + QStringLiteral("/content.txt"), "[A]\r\n");
    for (const QString& path :
         {folder, folder + QStringLiteral("/giro.vl"), folder + QStringLiteral("/content.txt")})
        if (::chown(QFile::encodeName(path).constData(), 0, kGroup) != 0)
            qFatal("chown failed");
    ::chmod(QFile::encodeName(folder).constData(), 02775);
    ::chmod(QFile::encodeName(folder + QStringLiteral("/giro.vl")).constData(), 0664);
    ::chmod(QFile::encodeName(folder + QStringLiteral("/content.txt")).constData(), 0664);
    return folder;
}

void SharedBackupsTest::twoAccountsWriteInTurn()
{
    QTemporaryDir dir;
    const QString folder = sharedFolder(dir);
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(RunInChildAs(kAnna, kSharedUmask, [&] { WriteEverything(folder, "anna"); }), 0);
        QCOMPARE(RunInChildAs(kBernd, kSharedUmask, [&] { WriteEverything(folder, "bernd"); }), 0);
    }
    // Three kept, and one more: the last write was a restore, and rotation
    // never drops the backup a restore just put back.
    QCOMPARE(ListBackups(folder + QStringLiteral("/Sicherung"), QStringLiteral("giro.vl")).size(),
             std::size_t(4));
}

void SharedBackupsTest::ownerOnlyFolderIsOpenedUpByItsOwner()
{
    QTemporaryDir dir;
    const QString folder = sharedFolder(dir);
    const QString sicherung = folder + QStringLiteral("/Sicherung");
    QCOMPARE(RunInChildAs(kAnna, kSharedUmask, [&] { WriteEverything(folder, "anna"); }), 0);
    // As an earlier version left it.
    QCOMPARE(::chmod(QFile::encodeName(sicherung).constData(), 0700), 0);
    const QByteArray before = ReadBytes(folder + QStringLiteral("/giro.vl"));
    QCOMPARE(RunInChildAs(
                 kBernd, kSharedUmask,
                 [&] {
                     // Refused, and said so, rather than taken for an empty folder.
                     QVERIFY_THROWS_EXCEPTION(
                         FileError, ReplaceDocument(folder + QStringLiteral("/giro.vl"), "b", kThree));
                     try {
                         CheckBackupFolderReadable(sicherung);
                         QFAIL("the folder passed as readable");
                     } catch (const FileError& error) {
                         QCOMPARE(error.text(),
                                  QStringLiteral("Ordner %1 kann nicht gelesen werden: Zugriff verweigert")
                                      .arg(sicherung));
                     }
                 }),
             0);
    QCOMPARE(ReadBytes(folder + QStringLiteral("/giro.vl")), before);
    // The owner's next write opens it up; from then on both write.
    QCOMPARE(RunInChildAs(kAnna, kSharedUmask, [&] { WriteEverything(folder, "anna"); }), 0);
    QCOMPARE(RunInChildAs(kBernd, kSharedUmask, [&] { WriteEverything(folder, "bernd"); }), 0);
}

QTEST_GUILESS_MAIN(SharedBackupsTest)
#include "tst_shared_backups.moc"
