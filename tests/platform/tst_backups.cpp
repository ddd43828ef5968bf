// Backups of what a write replaces: their names, the rotation to the newest
// N, no backup at 0, a failed backup that leaves the file as it was, one
// backup for a run of changes, the checked replace keeping what it compared,
// the restore byte for byte, and no backup ever listed as a document.

#include "documents/checked_replace.h"
#include "documents/document_backups.h"
#include "documents/document_names.h"
#include "documents/entry_documents.h"
#include "platform/backups.h"
#include "platform/file_error.h"
#include "platform/read_file.h"
#include "platform/settings.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <sys/stat.h>

using namespace zh;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

QDateTime At(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(
        QDateTime(QDate(2026, 12, 16), QTime(10, 45), QTimeZone::utc()).toMSecsSinceEpoch() + msecs,
        QTimeZone::utc());
}

// A clock the test moves by hand.
struct FakeClock {
    QDateTime now = At(0);
    BackupPolicy policy(int kept)
    {
        return BackupPolicy{kept, [this] { return now; }};
    }
};

QList<QByteArray> ContentsOf(const std::vector<Backup>& backups)
{
    QList<QByteArray> contents;
    for (const Backup& backup : backups)
        contents.append(ReadBytes(backup.path));
    return contents;
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void namesHoldNoDocumentExtensionAndReadBack_data();
    void namesHoldNoDocumentExtensionAndReadBack();
    void foreignNamesAreNoBackups_data();
    void foreignNamesAreNoBackups();
    void rotationKeepsTheNewestOfEachFile();
    void zeroKeepsNone();
    void sameMillisecondAndClockGoingBackStayInOrder();
    void failedBackupLeavesTheFileAsItWas();
    void failedReplaceDropsItsBackupOnly();
    void checkedReplaceKeepsWhatItCompared();
    void backupOnceKeepsOneForARunOfChanges();
    void restoreIsByteForByteAndKeepsWhatItReplaces();
    void rotationNeverRemovesTheBackupJustRestored();
    void backupsNeverShowAsDocuments();
    void settingDefaultsToThreeAndNeverBelowZero();
    void tooLongNamesAreShortenedAndListAndRestore();
    void folderAndBackupsShareTheDataFoldersGroup();
};

void TestBackups::namesHoldNoDocumentExtensionAndReadBack_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<int>("sequence");
    QTest::newRow("document") << "giro.vl" << 0;
    QTest::newRow("twice .vl") << "a.vl.vl" << 2;
    QTest::newRow("percent and tilde") << "50%~x.vl" << 0;
    QTest::newRow("escape look-alike") << "a%2E.vl" << 0;
    QTest::newRow("capital extension") << "karte.VL" << 0;
    QTest::newRow("catalogue") << "content.txt" << 0;
    QTest::newRow("key file") << "zettelhort.ovl" << 17;
}

void TestBackups::namesHoldNoDocumentExtensionAndReadBack()
{
    QFETCH(QString, original);
    QFETCH(int, sequence);
    const QString name = BackupFileName(original, At(42), sequence);
    // One dot only, the one of ".bak": no pattern with ".vl" can match it.
    QCOMPARE(name.count(u'.'), 1);
    QVERIFY(name.endsWith(QStringLiteral(".bak")));
    QVERIFY(name.contains(QStringLiteral("~20261216-104500-042")));

    const std::optional<Backup> parsed = ParseBackupPath(QStringLiteral("/d/Sicherung/") + name);
    QVERIFY(parsed);
    QCOMPARE(parsed->original, original);
    QCOMPARE(parsed->time, At(42));
    QCOMPARE(parsed->sequence, sequence);
    QCOMPARE(RestoreTargetOf(*parsed), QStringLiteral("/d/") + original);
}

void TestBackups::foreignNamesAreNoBackups_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("document") << "giro.vl";
    QTest::newRow("dot kept in the name") << "giro.vl~20261216-104500-042.bak";
    QTest::newRow("no time") << "giro%2Evl.bak";
    QTest::newRow("no such day") << "giro%2Evl~20261332-104500-042.bak";
    QTest::newRow("time cut short") << "giro%2Evl~20261216-1045.bak";
    QTest::newRow("count with a zero") << "giro%2Evl~20261216-104500-042-01.bak";
    QTest::newRow("lower-case escape") << "giro%2evl~20261216-104500-042.bak";
    QTest::newRow("unknown escape") << "giro%2Fvl~20261216-104500-042.bak";
    QTest::newRow("parent folder") << "%2E%2E~20261216-104500-042.bak";
    QTest::newRow("empty name") << "~20261216-104500-042.bak";
}

void TestBackups::foreignNamesAreNoBackups()
{
    QFETCH(QString, name);
    QVERIFY(!ParseBackupPath(QStringLiteral("/d/Sicherung/") + name));
}

void TestBackups::rotationKeepsTheNewestOfEachFile()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    const QString karte = dir.filePath(QStringLiteral("karte.vl"));
    WriteBytes(giro, "v0");
    WriteBytes(karte, "k0");
    FakeClock clock;
    for (int i = 1; i <= 5; ++i) {
        clock.now = At(i * 1000);
        ReplaceDocument(giro, "v" + QByteArray::number(i), clock.policy(3));
    }
    ReplaceDocument(karte, "k1", clock.policy(3));

    const QString folder = dir.filePath(QStringLiteral("Sicherung"));
    QCOMPARE(ReadBytes(giro), QByteArray("v5"));
    // The newest three, oldest first; each holds what its save replaced.
    QCOMPARE(ContentsOf(ListBackups(folder, QStringLiteral("giro.vl"))),
             QList<QByteArray>({"v2", "v3", "v4"}));
    // The other file's backup counts apart and stays.
    QCOMPARE(ContentsOf(ListBackups(folder, QStringLiteral("karte.vl"))), QList<QByteArray>({"k0"}));
    QCOMPARE(ListBackups(folder).size(), std::size_t(4));
    // Readable by the owner only, in a folder of the owner only.
    QCOMPARE(ModeOf(ListBackups(folder).front().path), mode_t(0600));
    QCOMPARE(ModeOf(folder), mode_t(0700));

    // Fewer kept from now on: the surplus goes at the next save.
    clock.now = At(9000);
    ReplaceDocument(giro, "v6", clock.policy(1));
    QCOMPARE(ContentsOf(ListBackups(folder, QStringLiteral("giro.vl"))), QList<QByteArray>({"v5"}));
}

void TestBackups::zeroKeepsNone()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    WriteBytes(giro, "v0");
    ReplaceDocument(giro, "v1", BackupPolicy{0, {}});
    QCOMPARE(ReadBytes(giro), QByteArray("v1"));
    QCOMPARE(test::FolderEntries(dir.path()), QStringList{QStringLiteral("giro.vl")});

    // A file that is not there yet has nothing to keep.
    ReplaceDocument(dir.filePath(QStringLiteral("neu.vl")), "n", BackupPolicy{3, {}});
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Sicherung"))));
}

void TestBackups::sameMillisecondAndClockGoingBackStayInOrder()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    WriteBytes(giro, "v0");
    FakeClock clock;
    clock.now = At(5000);
    ReplaceDocument(giro, "v1", clock.policy(3));
    ReplaceDocument(giro, "v2", clock.policy(3));  // the same millisecond
    clock.now = At(1000);                          // the clock was set back
    ReplaceDocument(giro, "v3", clock.policy(3));
    ReplaceDocument(giro, "v4", clock.policy(3));

    const std::vector<Backup> backups = ListBackups(dir.filePath(QStringLiteral("Sicherung")));
    QCOMPARE(ContentsOf(backups), QList<QByteArray>({"v1", "v2", "v3"}));
    for (const Backup& backup : backups)
        QCOMPARE(backup.time, At(5000));
    QCOMPARE(backups.back().sequence, 3);
}

void TestBackups::failedBackupLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    WriteBytes(giro, "stored");
    // A file where the folder would be: the backup cannot be written, also for root.
    WriteBytes(dir.filePath(QStringLiteral("Sicherung")), "");
    try {
        ReplaceDocument(giro, "new", BackupPolicy{});
        QFAIL("a save without its backup went through");
    } catch (const FileError& error) {
        QVERIFY2(
            error.text().startsWith(QStringLiteral("Die Sicherung von %1 kann nicht angelegt werden, die "
                                                   "Datei bleibt, wie sie ist: Datei ")
                                        .arg(giro)),
            qPrintable(error.text()));
    }
    QCOMPARE(ReadBytes(giro), QByteArray("stored"));

    // Nothing to keep then: Sicherungen=0 saves.
    ReplaceDocument(giro, "new", BackupPolicy{0, {}});
    QCOMPARE(ReadBytes(giro), QByteArray("new"));
}

void TestBackups::failedReplaceDropsItsBackupOnly()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    WriteBytes(giro, "v0");
    FakeClock clock;
    ReplaceDocument(giro, "v1", clock.policy(1));
    clock.now = At(1000);
    {
        // Taken, but the replace that followed failed: not kept.
        PendingBackup pending = BackupBeforeReplace(giro, kDocumentReadLimit, clock.policy(1));
        QVERIFY(QFileInfo::exists(pending.path()));
        QCOMPARE(ListBackups(dir.filePath(QStringLiteral("Sicherung"))).size(), std::size_t(2));
    }
    // The older one is still there: nothing was rotated away.
    QCOMPARE(ContentsOf(ListBackups(dir.filePath(QStringLiteral("Sicherung")))), QList<QByteArray>({"v0"}));
}

void TestBackups::checkedReplaceKeepsWhatItCompared()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    WriteBytes(giro, "gelesen");
    const DocumentStamp read = ReadStampedFile(giro).stamp;
    FakeClock clock;
    QCOMPARE(ReplaceIfUnchanged(giro, read, "neu", clock.policy(3)).outcome, ReplaceOutcome::Replaced);
    const QString folder = dir.filePath(QStringLiteral("Sicherung"));
    QCOMPARE(ContentsOf(ListBackups(folder)), QList<QByteArray>({"gelesen"}));
    // Changed meanwhile: nothing written, nothing kept.
    clock.now = At(1000);
    QCOMPARE(ReplaceIfUnchanged(giro, read, "noch neuer", clock.policy(3)).outcome,
             ReplaceOutcome::ChangedOnDisk);
    QCOMPARE(ContentsOf(ListBackups(folder)), QList<QByteArray>({"gelesen"}));
}

void TestBackups::backupOnceKeepsOneForARunOfChanges()
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("content.txt"));
    WriteBytes(catalogue, "[A]\r\nRoot=Banken\r\n");
    FakeClock clock;
    const QString folder = dir.filePath(QStringLiteral("Sicherung"));
    BackupOnce session = CatalogueBackupSession(catalogue, clock.policy(3));
    // A change that fails keeps nothing and leaves no folder behind.
    QVERIFY_THROWS_EXCEPTION(FileError, session.change([] { throw FileError("write failed"); }));
    QVERIFY(!QFileInfo::exists(folder));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(session.change([&] { return i; }), i);
        WriteBytes(catalogue, "changed " + QByteArray::number(i));
        clock.now = clock.now.addSecs(1);
    }
    QCOMPARE(ContentsOf(ListBackups(folder)), QList<QByteArray>({"[A]\r\nRoot=Banken\r\n"}));
    // The next opening keeps one of its own.
    BackupOnce next = CatalogueBackupSession(catalogue, clock.policy(3));
    next.change([] {});
    QCOMPARE(ContentsOf(ListBackups(folder)), QList<QByteArray>({"[A]\r\nRoot=Banken\r\n", "changed 2"}));
}

void TestBackups::restoreIsByteForByteAndKeepsWhatItReplaces()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    const QByteArray old("AAEC\r\n\r\nQUJD\n\0\xff\r", 16);
    WriteBytes(giro, old);
    FakeClock clock;
    ReplaceDocument(giro, "new", clock.policy(3));
    const Backup backup = ListBackups(dir.filePath(QStringLiteral("Sicherung"))).front();

    clock.now = At(1000);
    RestoreBackup(backup, kDocumentReadLimit, clock.policy(3));
    QCOMPARE(ReadBytes(giro), old);
    QCOMPARE(ContentsOf(ListBackups(dir.filePath(QStringLiteral("Sicherung")))),
             QList<QByteArray>({old, "new"}));

    // A document deleted since is made anew.
    QFile::remove(giro);
    clock.now = At(2000);
    RestoreBackup(backup, kDocumentReadLimit, clock.policy(3));
    QCOMPARE(ReadBytes(giro), old);
}

// The restored backup is the oldest when the restore takes its own backup:
// the rotation keeps it beside the newest ones (one more than asked for), so
// that the restored version stays findable also when another client's write
// goes over the restore at once.
void TestBackups::rotationNeverRemovesTheBackupJustRestored()
{
    QTemporaryDir dir;
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    const QString folder = dir.filePath(QStringLiteral("Sicherung"));
    WriteBytes(giro, "eins");
    FakeClock clock;
    ReplaceDocument(giro, "zwei", clock.policy(2));
    clock.now = At(1000);
    ReplaceDocument(giro, "drei", clock.policy(2));
    const Backup eins = ListBackups(folder).front();
    QCOMPARE(ReadBytes(eins.path), QByteArray("eins"));

    clock.now = At(2000);
    RestoreBackup(eins, kDocumentReadLimit, clock.policy(2));
    QCOMPARE(ReadBytes(giro), QByteArray("eins"));
    QCOMPARE(ContentsOf(ListBackups(folder)), QList<QByteArray>({"eins", "zwei", "drei"}));
}

void TestBackups::backupsNeverShowAsDocuments()
{
    QTemporaryDir dir;
    const QString dataDir = dir.path() + u'/';
    for (const char* name : {"karte1.vl", "karte2.vl", "a.vl.vl"})
        WriteBytes(dataDir + QLatin1String(name), "x");
    FakeClock clock;
    for (const char* name : {"karte1.vl", "karte2.vl", "a.vl.vl"}) {
        ReplaceDocument(dataDir + QLatin1String(name), "y", clock.policy(3));
        ReplaceDocument(dataDir + QLatin1String(name), "z", clock.policy(3));
    }
    QCOMPARE(ListBackups(dataDir + QStringLiteral("Sicherung")).size(), std::size_t(6));

    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("*")),
             QStringList({QStringLiteral("a"), QStringLiteral("karte1"), QStringLiteral("karte2")}));
    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("karte*")),
             QStringList({QStringLiteral("karte1"), QStringLiteral("karte2")}));
    // Patterns that reach into the folder or past the extension find nothing of it.
    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("Sicherung/*")), QStringList());
    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("*.vl*")),
             QStringList({QStringLiteral("a"), QStringLiteral("karte1"), QStringLiteral("karte2")}));
    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("Sich*")), QStringList());
}

void TestBackups::settingDefaultsToThreeAndNeverBelowZero()
{
    QTemporaryDir dir;
    const ProgramPaths paths(dir.filePath(QStringLiteral("zettelhort")));
    QCOMPARE(ReadSettings(paths).backupsKept, 3);
    for (const auto& [value, kept] : {std::pair{"0", 0}, {"7", 7}, {"-2", 0}}) {
        WriteBytes(paths.settingsFile(), QByteArray("[Optionen]\r\nSicherungen=") + value + "\r\n");
        QCOMPARE(ReadSettings(paths).backupsKept, kept);
    }
}

void TestBackups::tooLongNamesAreShortenedAndListAndRestore()
{
    QTemporaryDir dir;
    // 255 bytes each, alike but for one letter near the end.
    const QString stem = QString(125, QChar(0xe4));
    const QString first = stem + QStringLiteral("a.vl") + u'x';
    const QString second = stem + QStringLiteral("b.vl") + u'x';
    // Fits as it is: today's name, no companion.
    const QString fitting = QString(100, QChar(0xe4)) + QStringLiteral(".vl");
    QCOMPARE(QFile::encodeName(first).size(), 255);
    FakeClock clock;
    for (const QString& name : {first, second, fitting}) {
        WriteBytes(dir.filePath(name), name.toUtf8() + " 0");
        for (int i = 1; i <= 4; ++i) {
            clock.now = At(i * 1000);
            ReplaceDocument(dir.filePath(name), name.toUtf8() + ' ' + QByteArray::number(i), clock.policy(3));
        }
    }
    const QString folder = dir.filePath(QStringLiteral("Sicherung"));
    for (const QString& name : {first, second, fitting}) {
        const std::vector<Backup> backups = ListBackups(folder, name);
        // The newest three, each the document's bytes and nothing else.
        QCOMPARE(ContentsOf(backups),
                 QList<QByteArray>({name.toUtf8() + " 1", name.toUtf8() + " 2", name.toUtf8() + " 3"}));
        for (const Backup& backup : backups)
            QVERIFY(QFile::encodeName(QFileInfo(backup.path).fileName()).size() <= 255);
        RestoreBackup(backups.front(), kDocumentReadLimit, clock.policy(3));
        QCOMPARE(ReadBytes(dir.filePath(name)), name.toUtf8() + " 1");
    }
    QCOMPARE(QFileInfo(ListBackups(folder, fitting).front().path).fileName(),
             BackupFileName(fitting, ListBackups(folder, fitting).front().time));
    QVERIFY(BackupFileName(fitting, At(0)).startsWith(QString(100, QChar(0xe4)) + QStringLiteral("%2Evl~")));
    // One companion file for each shortened name, and only for those.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.name")}, QDir::Files).size(), 2);
    // A companion that names another file leaves its backups unlisted rather than misnamed.
    for (const QString& companion : QDir(folder).entryList({QStringLiteral("*.name")}, QDir::Files))
        WriteBytes(QDir(folder).filePath(companion), "giro.vl");
    QCOMPARE(ListBackups(folder).size(), ListBackups(folder, fitting).size());
}

void TestBackups::folderAndBackupsShareTheDataFoldersGroup()
{
    QTemporaryDir dir;
    const QByteArray data = QFile::encodeName(dir.path());
    QCOMPARE(::chmod(data.constData(), 02770), 0);
    const QString shared = dir.filePath(QStringLiteral("geteilt.vl"));
    const QString own = dir.filePath(QStringLiteral("eigen.vl"));
    const QString key = dir.filePath(QStringLiteral("zettelhort.ovl"));
    for (const auto& [path, mode] : {std::pair{shared, 0664}, std::pair{own, 0600}, std::pair{key, 0660}}) {
        WriteBytes(path, "0");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    }
    const QString folder = dir.filePath(QStringLiteral("Sicherung"));
    FakeClock clock;
    ReplaceDocument(shared, "1", clock.policy(3));
    QCOMPARE(ModeOf(folder) & 0777, mode_t(0770));
    QCOMPARE(ModeOf(ListBackups(folder, QStringLiteral("geteilt.vl")).front().path), mode_t(0660));
    // Never more open than the file it copies; a key file's copy stays its owner's.
    ReplaceDocument(own, "1", clock.policy(3));
    QCOMPARE(ModeOf(ListBackups(folder, QStringLiteral("eigen.vl")).front().path), mode_t(0600));
    BackupPolicy ownerOnly = clock.policy(3);
    ownerOnly.ownerOnly = true;
    ReplaceKeepingBackup(key, "1", 100, ownerOnly);
    QCOMPARE(ModeOf(ListBackups(folder, QStringLiteral("zettelhort.ovl")).front().path), mode_t(0600));

    // A folder made for its owner only is opened up to the group by the owner's next write.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    clock.now = At(1000);
    ReplaceDocument(shared, "2", clock.policy(3));
    QCOMPARE(ModeOf(folder) & 0777, mode_t(0770));
}

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
