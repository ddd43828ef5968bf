// zettelhort-cli backups and restore: the list of the backups of documents,
// catalogue and key file, the restore byte for byte that keeps a backup of
// what it replaces, the roles (author; administrator for the key file), the
// refusal of a document locked for editing and of what is no backup of this
// program's files, and protect removing
// the plain backups of the key file.

#include "cli_home.h"

#include "documents/document_backups.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"
#include "platform/temp_files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Skipping empty parts drops the piece after the final line break, so the list's size is the
// number of lines printed.
QStringList Lines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

// The bare file name, which the backups command prints in each row and restore accepts as its
// argument.
QString NameOf(const zh::Backup& backup)
{
    return QFileInfo(backup.path).fileName();
}

// The tests rely on the order, oldest first: the front element is the earliest version replaced,
// the back element the latest.
std::vector<zh::Backup> BackupsOf(const CliHome& home, const QString& original)
{
    return zh::ListBackups(home.path(QStringLiteral("Sicherung")), original);
}

}  // namespace

class CliBackupsTest : public QObject {
    Q_OBJECT

private slots:
    void listAndRestoreDocuments();
    void deletedDocumentListedAndRestored();
    void restoreRefusesWhatIsNoBackupOfTheseFiles();
    void keyFileNeedsTheAdministratorAndProtectRemovesPlainCopies();
    void protectRunAgainRemovesWhatAKilledProtectLeft();
    void killedKeyFileBackupsLeaveNothingAfterAStart();
};

void CliBackupsTest::listAndRestoreDocuments()
{
    CliHome home;
    QVERIFY(home.init());
    const QByteArray stored("c3RvcmVk\r\nAAEC\r\n");
    home.writeFile(QStringLiteral("giro.vl"), stored);
    home.writeFile(QStringLiteral("content.txt"), "[A]\r\nRoot=Banken\r\n");
    // Each replacement keeps what it overwrites: the first backup holds the stored bytes, the
    // second "zweite", and the document itself ends as "dritte". The backups checked below follow
    // from this order.
    zh::ReplaceDocument(home.path(QStringLiteral("giro.vl")), "zweite", zh::BackupPolicy{});
    zh::ReplaceDocument(home.path(QStringLiteral("giro.vl")), "dritte", zh::BackupPolicy{});
    // The change does nothing, yet the session backs up the catalogue before it, which gives the
    // list a row for content.txt.
    zh::CatalogueBackupSession(home.path(QStringLiteral("content.txt")), zh::BackupPolicy{}).change([] {});

    const CliRun all = home.runAs(1, {QStringLiteral("backups")});
    QVERIFY2(all.exitCode == 0, all.err.constData());
    const std::vector<zh::Backup> giro = BackupsOf(home, QStringLiteral("giro.vl"));
    QCOMPARE(giro.size(), std::size_t(2));
    const QStringList lines = Lines(all.out);
    // One row for the catalogue and two for giro.vl, grouped by original and oldest first within a
    // group.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(QStringLiteral("content.txt  ")));
    QVERIFY(lines[1].startsWith(QStringLiteral("giro.vl  ")));
    QVERIFY(lines[1].endsWith(QStringLiteral("  ") + NameOf(giro[0])));
    QVERIFY(lines[2].endsWith(QStringLiteral("  ") + NameOf(giro[1])));
    // One document's, by the name show takes.
    QCOMPARE(Lines(home.runAs(1, {QStringLiteral("backups"), QStringLiteral("giro")}).out), lines.mid(1));

    // Restoring writes: a reader may not.
    QCOMPARE(home.runAs(1, {QStringLiteral("restore"), NameOf(giro[0])}).exitCode, 3);
    // The refused restore must leave the last version in place, not merely return the exit code
    // for a missing right.
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), QByteArray("dritte"));

    const CliRun restored = home.runAs(2, {QStringLiteral("restore"), NameOf(giro[0])});
    QVERIFY2(restored.exitCode == 0, restored.err.constData());
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), stored);
    // The report goes to standard error and names the full path of the document, but only the file
    // name of the backup.
    QCOMPARE(QString::fromUtf8(restored.err),
             QStringLiteral("%1 ist wiederhergestellt aus %2.\n")
                 .arg(QDir::toNativeSeparators(home.path(QStringLiteral("giro.vl"))), NameOf(giro[0])));
    // What it replaced is kept too.
    const std::vector<zh::Backup> after = BackupsOf(home, QStringLiteral("giro.vl"));
    // The two backups from before and the one the restore made of "dritte", which is the newest
    // and therefore the last.
    QCOMPARE(after.size(), std::size_t(3));
    QCOMPARE(home.readFile(QStringLiteral("Sicherung/") + NameOf(after.back())), QByteArray("dritte"));

    // By its path as well.
    const CliRun byPath = home.runAs(2, {QStringLiteral("restore"), after.back().path});
    QVERIFY2(byPath.exitCode == 0, byPath.err.constData());
    // This backup holds "dritte", so restoring it undoes the restore before it.
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), QByteArray("dritte"));
}

void CliBackupsTest::deletedDocumentListedAndRestored()
{
    CliHome home;
    QVERIFY(home.init());
    const QByteArray stored("c3RvcmVk\r\nAAEC\r\n");
    home.writeFile(QStringLiteral("giro.vl"), stored);
    home.writeFile(QStringLiteral("mail.vl"), "bleibt");
    // Gives the list a backup whose document still exists, so that the mark for deleted documents
    // can be seen to be missing there.
    zh::ReplaceDocument(home.path(QStringLiteral("mail.vl")), "neu", zh::BackupPolicy{});
    // "Datei löschen" keeps the copy first.
    QVERIFY(zh::DeleteDocumentKeepingBackup(home.path(QStringLiteral("giro.vl")), zh::BackupPolicy{}));
    QVERIFY(!QFile::exists(home.path(QStringLiteral("giro.vl"))));

    const QStringList lines = Lines(home.runAs(1, {QStringLiteral("backups")}).out);
    QCOMPARE(lines.size(), 2);
    const std::vector<zh::Backup> giro = BackupsOf(home, QStringLiteral("giro.vl"));
    QCOMPARE(giro.size(), std::size_t(1));
    // The whole row is compared: original, time and backup name with two spaces between them, then
    // the mark. The time is printed in local time, so the expected one is converted as well.
    QCOMPARE(lines[0],
             QStringLiteral("giro.vl  %1  %2  (gelöscht)")
                 .arg(giro[0].time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      NameOf(giro[0])));
    QVERIFY2(!lines[1].endsWith(QStringLiteral("(gelöscht)")), qPrintable(lines[1]));

    const CliRun restored = home.runAs(2, {QStringLiteral("restore"), NameOf(giro[0])});
    QVERIFY2(restored.exitCode == 0, restored.err.constData());
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), stored);
    // The same backup is still listed, but its document exists again and the mark must be gone.
    QVERIFY(!Lines(home.runAs(1, {QStringLiteral("backups"), QStringLiteral("giro")}).out)[0].endsWith(
        QStringLiteral("(gelöscht)")));
}

void CliBackupsTest::restoreRefusesWhatIsNoBackupOfTheseFiles()
{
    CliHome home;
    QVERIFY(home.init());
    home.writeFile(QStringLiteral("giro.vl"), "gespeichert");
    // A document is no backup.
    const CliRun document = home.runAs(2, {QStringLiteral("restore"), QStringLiteral("giro.vl")});
    QCOMPARE(document.exitCode, 1);
    QCOMPARE(document.err, QByteArray("zettelhort-cli: giro.vl ist keine Sicherung.\n"));

    // A document locked for editing is left alone.
    zh::ReplaceDocument(home.path(QStringLiteral("giro.vl")), "gespeichert", zh::BackupPolicy{});
    const std::vector<zh::Backup> kept = BackupsOf(home, QStringLiteral("giro.vl"));
    // Replacing a document by equal bytes still makes a backup, which the locked restore below
    // needs as its argument.
    QCOMPARE(kept.size(), std::size_t(1));
    {
        // The test process holds the lock only within these braces; the program, being another
        // process, must find it taken.
        auto lock = zh::AcquireEditLock(home.path(QStringLiteral("giro.vl")), false);
        QVERIFY(std::holds_alternative<zh::EditLock>(lock));
        const CliRun locked = home.runAs(2, {QStringLiteral("restore"), NameOf(kept[0])});
        QCOMPARE(locked.exitCode, 1);
        QVERIFY2(locked.err.contains("wird von "), locked.err.constData());
        // Still one backup: the refusal comes before the current version is copied, so repeated
        // attempts cannot fill the folder.
        QCOMPARE(BackupsOf(home, QStringLiteral("giro.vl")).size(), std::size_t(1));
    }

    // A backup of a file elsewhere belongs to neither the data folder nor the key file.
    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("Sicherung")));
    // The name is formed by the program's own rule and the folder is called Sicherung, so only the
    // place of the file is left as a reason to refuse it.
    const QString foreign =
        elsewhere.filePath(QStringLiteral("Sicherung/") +
                           zh::BackupFileName(QStringLiteral("fremd.vl"), QDateTime::currentDateTimeUtc()));
    QFile file(foreign);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const CliRun outside = home.runAs(2, {QStringLiteral("restore"), foreign});
    QCOMPARE(outside.exitCode, 1);
    QVERIFY(outside.err.contains("gehört weder zum Datenverzeichnis noch zur Schlüsseldatei"));
    // A restore that went ahead would have created the original beside the foreign folder; neither
    // that nor a change to giro.vl may happen.
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("fremd.vl"))));
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), QByteArray("gespeichert"));
}

void CliBackupsTest::keyFileNeedsTheAdministratorAndProtectRemovesPlainCopies()
{
    CliHome home;
    QVERIFY(home.init());
    const QByteArray first = home.readFile(QStringLiteral("zettelhort.ovl"));
    // The input of passwd after the login line: one new password for each role, in the order init
    // reads them. The passwords stay the same so that later logins work, while the key file is
    // still replaced and backed up.
    const QByteArray samePasswords = PasswordOf(1) + '\n' + PasswordOf(2) + '\n' + PasswordOf(3) + '\n';
    QCOMPARE(home.runAs(3, {QStringLiteral("passwd")}, samePasswords).exitCode, 0);
    const std::vector<zh::Backup> kept = BackupsOf(home, QStringLiteral("zettelhort.ovl"));
    QCOMPARE(kept.size(), std::size_t(1));
    QCOMPARE(home.readFile(QStringLiteral("Sicherung/") + NameOf(kept[0])), first);
    // A reader may list the key file's backups; only restoring them is kept for the administrator.
    QVERIFY(home.runAs(1, {QStringLiteral("backups")}).out.startsWith("zettelhort.ovl  "));

    // The key file is the administrator's.
    QCOMPARE(home.runAs(2, {QStringLiteral("restore"), NameOf(kept[0])}).exitCode, 3);
    const CliRun restored = home.runAs(3, {QStringLiteral("restore"), NameOf(kept[0])});
    QVERIFY2(restored.exitCode == 0, restored.err.constData());
    QCOMPARE(home.readFile(QStringLiteral("zettelhort.ovl")), first);
    // Restoring keeps what it replaced here too: the backup from passwd plus the key file passwd
    // had written. These are the 2 that the message of protect counts below.
    QCOMPARE(BackupsOf(home, QStringLiteral("zettelhort.ovl")).size(), std::size_t(2));

    // Protected from now on: no plain copy stays, and the user is told.
    const CliRun protect = home.runAs(3, {QStringLiteral("protect")});
    QVERIFY2(protect.exitCode == 0, protect.err.constData());
    QVERIFY2(
        protect.err.startsWith(
            QStringLiteral("Die 2 ungeschützten Sicherungen der Schlüsseldatei wurden gelöscht: ").toUtf8()),
        protect.err.constData());
    QVERIFY(BackupsOf(home, QStringLiteral("zettelhort.ovl")).empty());
}

void CliBackupsTest::protectRunAgainRemovesWhatAKilledProtectLeft()
{
    CliHome home;
    QVERIFY(home.init());
    const QByteArray samePasswords = PasswordOf(1) + '\n' + PasswordOf(2) + '\n' + PasswordOf(3) + '\n';
    // Two password changes leave two plain backups of the key file, the number the message further
    // down must name.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(home.runAs(3, {QStringLiteral("passwd")}, samePasswords).exitCode, 0);
    // Names and bytes are held in memory, because the first protect deletes the files and the test
    // has to put them back exactly.
    QList<std::pair<QString, QByteArray>> plain;
    for (const zh::Backup& backup : BackupsOf(home, QStringLiteral("zettelhort.ovl")))
        plain.append({NameOf(backup), home.readFile(QStringLiteral("Sicherung/") + NameOf(backup))});
    QCOMPARE(plain.size(), 2);
    QCOMPARE(home.runAs(3, {QStringLiteral("protect")}).exitCode, 0);
    // What a protect ended right after it replaced the key file leaves.
    for (const auto& [name, bytes] : plain)
        home.writeFile(QStringLiteral("Sicherung/") + name, bytes);

    // The key file is protected already, so this run has nothing to do but remove the plain
    // copies, and that counts as success. Only the third run, with no copies left, is refused.
    const CliRun again = home.runAs(3, {QStringLiteral("protect")});
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QVERIFY(again.err.startsWith(
        QStringLiteral("Die 2 ungeschützten Sicherungen der Schlüsseldatei wurden gelöscht: ").toUtf8()));
    QVERIFY(BackupsOf(home, QStringLiteral("zettelhort.ovl")).empty());
    // With nothing left to remove, protecting again is refused as before.
    const CliRun third = home.runAs(3, {QStringLiteral("protect")});
    QCOMPARE(third.exitCode, 1);
    QVERIFY(third.err.contains("ist schon gesch"));
}

void CliBackupsTest::killedKeyFileBackupsLeaveNothingAfterAStart()
{
    CliHome home;
    QVERIFY(home.init());
    const QString keyFile = home.path(QStringLiteral("zettelhort.ovl"));
    // Repeating the key file 20000 times makes each backup slow to write, so that a kill is likely
    // to fall into the middle of one. The real key file stays as it is, since the last step logs
    // in with it.
    const QByteArray stored = home.readFile(QStringLiteral("zettelhort.ovl")).repeated(20000);
    // The fixed seed draws the same delays in each run; where a kill falls still depends on how
    // the processes are scheduled.
    QRandomGenerator random(20);
    // Keeps the last child's process number beyond the loop. That child has been waited for, so a
    // temporary file bearing its number belongs to a writer that has ended.
    pid_t ended = 0;
    for (int kill = 0; kill < 20; ++kill) {
        ended = ::fork();
        if (ended == 0) {
            // The child never leaves this loop, not even by an exception; otherwise it would go on
            // through the test as a second copy of it.
            for (;;) {
                try {
                    const zh::PendingBackup dropped =
                        zh::BackupBytesBeforeReplace(keyFile, stored, zh::BackupPolicy{3, {}, true});
                } catch (...) {
                }
            }
        }
        ::usleep(random.bounded(200, 20000));
        ::kill(ended, SIGKILL);
        ::waitpid(ended, nullptr, 0);
    }
    // And one certainly left behind by a writer that has ended.
    home.writeFile(
        QStringLiteral("Sicherung/") + QString::fromLatin1(zh::TempFileName(zh::ThisHost(), ended)), stored);

    // Any start of the program is enough for the clearing up; a reader's harmless command shows
    // that it does not depend on the role.
    QCOMPARE(home.runAs(1, {QStringLiteral("backups")}).exitCode, 0);
    // The names begin with a dot, and without QDir::Hidden they would not be listed: the test
    // would pass with the files still there.
    QCOMPARE(QDir(home.path(QStringLiteral("Sicherung")))
                 .entryList({QStringLiteral(".zhtmp-*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(CliBackupsTest)
#include "tst_cli_backups.moc"
