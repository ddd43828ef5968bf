// Sync engines' conflict copies: the name forms, where an entry lists them,
// what is never listed, the removal of ended locks' copies, and resolving a
// copy either way with the version not kept backed up.

#include "documents/conflict_copies.h"
#include "documents/conflict_resolution.h"
#include "documents/document_names.h"
#include "documents/entry_documents.h"
#include "platform/backups.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace zh;

namespace {

// Opening with WriteOnly truncates, so an existing file ends up with exactly these bytes, and the
// QFile destructor closes it before the caller goes on. A failing QVERIFY or QCOMPARE normally
// returns from this helper only: the test is marked failed, but its next lines still run.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    // The placeholder keeps a file that cannot be opened apart from an empty one, and shows up as
    // readable text in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The bytes of each backup of `original` in the folder's Sicherung, oldest first.
QList<QByteArray> Backups(const QDir& folder, const QString& original)
{
    QList<QByteArray> bytes;
    // Nothing is sorted here: the order is the one ListBackups returns, and only backups filed
    // under `original` are read.
    for (const Backup& backup : ListBackups(folder.filePath(kBackupFolderName), original))
        bytes.append(Read(backup.path));
    return bytes;
}

}  // namespace

// Qt Test runs each slot ending in _data first and then calls the slot of the same name once per
// row. The slots that touch files each create their own QTemporaryDir, so no state passes between
// tests or rows.
class ConflictCopiesTest : public QObject {
    Q_OBJECT

private slots:
    void nameForms_data();
    void nameForms();
    void neverListed_data();
    void neverListed();
    void entriesListCopiesBesideTheirOriginal();
    void lockCopiesGoOnlyWhenTheirHolderEnded();
    void resolveKeepsOneVersionAndBacksUpTheOther_data();
    void resolveKeepsOneVersionAndBacksUpTheOther();
};

void ConflictCopiesTest::nameForms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("original");  // empty: no conflict copy
    QTest::addColumn<QDate>("date");

    // Every row that expects a copy has to use this day, because nameForms() compares against a
    // caption with 16.12.2026 written out.
    const QDate day(2026, 12, 16);
    QTest::newRow("Syncthing") << "giro.sync-conflict-20261216-101500-FVSIXC3.vl"
                               << "giro.vl" << day;
    // Only the marker is cut out: "a.b" before it and ".vl" after it are joined to "a.b.vl", so
    // earlier dots stay part of the name.
    QTest::newRow("Syncthing, two dots") << "a.b.sync-conflict-20261216-101500-FVSIXC3.vl"
                                         << "a.b.vl" << day;
    // The marker goes before the last dot. Here the only dot is the leading one, so nothing
    // precedes the marker and the original is all that follows the device id.
    QTest::newRow("Syncthing, leading dot") << ".sync-conflict-20261216-101500-FVSIXC3.zhlock-giro%2Evl"
                                            << ".zhlock-giro%2Evl" << day;
    QTest::newRow("Syncthing, no extension") << "notizen.sync-conflict-20261216-101500-AB12CD3"
                                             << "notizen" << day;
    QTest::newRow("Nextcloud") << "giro (conflicted copy 2026-12-16 101500).vl"
                               << "giro.vl" << day;
    // In this form the underscore belongs to the marker and must vanish with it, or the original
    // would come out as "content_.txt".
    QTest::newRow("ownCloud, older") << "content_conflict-20261216-101500.txt"
                                     << "content.txt" << day;
    QTest::newRow("Dropbox") << "giro (Anna's conflicted copy 2026-12-16).vl"
                             << "giro.vl" << day;
    // The counter sits inside the outer parentheses, so the marker ends at the second closing one,
    // not the first.
    QTest::newRow("Dropbox, numbered") << "giro (pc1's conflicted copy 2026-12-16 (2)).vl"
                                       << "giro.vl" << day;
    QTest::newRow("an ordinary document") << "giro.vl" << QString() << QDate();
    QTest::newRow("a name that only looks like one") << "giro (copy 2026-12-16).vl" << QString() << QDate();
    // The digits have the right shape, but month 13 and day 40 form no date, so the name counts as
    // an ordinary one instead of a copy with an invalid date.
    QTest::newRow("no such day") << "giro.sync-conflict-20261340-101500-FVSIXC3.vl" << QString() << QDate();
    // Three characters stand where the accepted rows have seven.
    QTest::newRow("a short device id") << "giro.sync-conflict-20261216-101500-FVS.vl" << QString() << QDate();
}

void ConflictCopiesTest::nameForms()
{
    QFETCH(QString, name);
    QFETCH(QString, original);
    QFETCH(QDate, date);
    const std::optional<ConflictCopy> copy = ParseConflictCopy(name);
    QCOMPARE(copy.has_value(), !original.isEmpty());
    // Rows without an original end here; their date column is not compared.
    if (copy) {
        QCOMPARE(copy->original, original);
        QCOMPARE(copy->date, date);
        // The caption keeps the whole file name, marker and extension included, and appends the
        // date in German order.
        QCOMPARE(MarkedFileName(name), name + QStringLiteral(" (Konfliktkopie vom 16.12.2026)"));
    }
}

void ConflictCopiesTest::neverListed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("never");
    QTest::newRow("Syncthing's temporary file") << ".syncthing.giro.vl.tmp" << true;
    QTest::newRow("Syncthing's on Windows") << "~syncthing~giro.vl.tmp" << true;
    QTest::newRow("Nextcloud's temporary file") << ".giro.vl.~5f3a1c" << true;
    // nameForms() expects this same name to parse as a conflict copy. Being one is therefore not
    // enough to be listed: what it is a copy of decides.
    QTest::newRow("a copy of an editing lock")
        << ".sync-conflict-20261216-101500-FVSIXC3.zhlock-giro%2Evl" << true;
    QTest::newRow("a copy of the folder lock") << ".zhlock (conflicted copy 2026-12-16 101500)" << true;
    QTest::newRow("a copy of a temporary file")
        << ".zhtmp-pc1-42.sync-conflict-20261216-101500-FVSIXC3" << true;
    // The counterpart to the rows above: copies of documents must stay visible so that the user
    // can resolve them.
    QTest::newRow("a copy of a document") << "giro.sync-conflict-20261216-101500-FVSIXC3.vl" << false;
    QTest::newRow("a document") << "giro.vl" << false;
}

void ConflictCopiesTest::neverListed()
{
    QFETCH(QString, name);
    QFETCH(bool, never);
    QCOMPARE(IsNeverListed(name), never);
}

void ConflictCopiesTest::entriesListCopiesBesideTheirOriginal()
{
    QTemporaryDir dir;
    // The listing calls below take the folder with its trailing slash, and the file names are
    // appended to it directly.
    const QString dataDir = dir.path() + u'/';
    for (const char* name :
         {"giro.vl", "karte1.vl", "karte2.vl", "giro (conflicted copy 2026-12-16 101500).vl",
          "karte1.sync-conflict-20261216-101500-FVSIXC3.vl", "karte9 (Anna's conflicted copy 2026-12-14).vl",
          ".syncthing.karte2.vl.tmp", ".karte2.vl.~5f3a1c",
          ".sync-conflict-20261216-101500-FVSIXC3.zhlock-karte1%2Evl"})
        Write(dataDir + QString::fromUtf8(name), "x");

    // A fixed name: its copies, although no pattern asks for them.
    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("giro.vl")),
             (QStringList{"giro", "giro (conflicted copy 2026-12-16 101500)"}));
    // A pattern: each copy right after its original, a copy whose original is
    // gone at the end, temporary files and lock copies never.
    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("karte*")),
             (QStringList{"karte1", "karte1.sync-conflict-20261216-101500-FVSIXC3", "karte2",
                          "karte9 (Anna's conflicted copy 2026-12-14)"}));
    // A copy beside a document the pattern matches, though it does not match itself.
    QCOMPARE(EntryTabCaptions(dataDir, QStringLiteral("*1")),
             (QStringList{"karte1", "karte1.sync-conflict-20261216-101500-FVSIXC3"}));
}

void ConflictCopiesTest::lockCopiesGoOnlyWhenTheirHolderEnded()
{
    QTemporaryDir dir;
    // A pid only says something on the machine that wrote it, so the locks meant to be judged by
    // their process carry this machine's name.
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const auto lock = [](const QByteArray& host, qint64 pid) {
        return "user=anna\nhost=" + host + "\npid=" + QByteArray::number(pid) +
            "\nsince=2026-12-16T10:15:00Z\n";
    };
    // Each file belongs to a different document, a to e, so no result can depend on another file.
    // Both marker positions occur: in front of the lock name and behind it.
    const QString ended = dir.filePath(".sync-conflict-20261216-101500-FVSIXC3.zhlock-a%2Evl");
    const QString running = dir.filePath(".zhlock-b%2Evl (conflicted copy 2026-12-16 101500)");
    const QString elsewhere = dir.filePath(".sync-conflict-20261216-101500-FVSIXC3.zhlock-c%2Evl");
    const QString unreadable = dir.filePath(".sync-conflict-20261216-101500-FVSIXC3.zhlock-d%2Evl");
    const QString live = dir.filePath(".zhlock-e%2Evl");  // a lock itself is no business of this
    // The pid is 47 below the largest signed 32-bit value, 2147483647. It still fits a pid but
    // lies far above those Linux hands out, so it stands for an ended process.
    Write(ended, lock(host, 2147483600));
    Write(running, lock(host, QCoreApplication::applicationPid()));
    // Same pid as in the ended lock, so only the host differs. Whether that process still runs
    // cannot be told from here, and the copy must stay.
    Write(elsewhere, lock("anderer-rechner", 2147483600));
    // Without a host and pid nothing shows that the holder has ended, so this copy is kept too.
    Write(unreadable, "halb");
    // The content equals that of the removed copy; only the file name, which has no conflict
    // marker, saves it.
    Write(live, lock(host, 2147483600));

    // One pass over the folder has to tell all five files apart.
    RemoveEndedLockConflictCopies(dir.path());
    QVERIFY(!QFile::exists(ended));
    for (const QString& kept : {running, elsewhere, unreadable, live})
        QVERIFY2(QFile::exists(kept), qPrintable(kept));
}

void ConflictCopiesTest::resolveKeepsOneVersionAndBacksUpTheOther_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("backupsKept");
    QTest::newRow("keep the copy") << int(KeptVersion::Copy) << 3;
    QTest::newRow("keep the original") << int(KeptVersion::Original) << 3;
    // With a policy of 0 the test still expects one backup: the version not kept would otherwise
    // be lost with the copy.
    QTest::newRow("keep the original where saves keep no backups") << int(KeptVersion::Original) << 0;
}

void ConflictCopiesTest::resolveKeepsOneVersionAndBacksUpTheOther()
{
    QFETCH(int, keep);
    QFETCH(int, backupsKept);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString original = folder.filePath(QStringLiteral("giro.vl"));
    const QString copy = folder.filePath(QStringLiteral("giro.sync-conflict-20261216-101500-FVSIXC3.vl"));
    Write(original, "hier");
    Write(copy, "dort");

    // Only the copy's path is passed, so the document it belongs to has to be worked out from the
    // file name.
    QCOMPARE(ResolveConflictCopy(copy, KeptVersion(keep), BackupPolicy{backupsKept, {}}),
             ResolveOutcome::Resolved);
    const bool keptCopy = KeptVersion(keep) == KeptVersion::Copy;
    QCOMPARE(Read(original), QByteArray(keptCopy ? "dort" : "hier"));
    // The backup is filed under the original's name whichever version lost. Keeping the copy
    // leaves "dort" in giro.vl and "hier" as the backup; keeping the original gives the reverse.
    // Comparing whole lists also rules out a second backup.
    QCOMPARE(Backups(folder, QStringLiteral("giro.vl")), QList<QByteArray>{keptCopy ? "hier" : "dort"});
    // The copy goes in both cases, even when its bytes were the ones kept.
    QVERIFY(!QFile::exists(copy));
}

// Creates a QCoreApplication, so the tests need no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ConflictCopiesTest)
#include "tst_conflict_copies.moc"
