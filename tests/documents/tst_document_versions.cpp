// The earlier versions of deleted documents: which backups count as those of
// a deleted document and in which order, restoring one never over a document
// made under its name meanwhile, and removing a deleted document's copies
// (with the companion file of a long name), never those of one that is back.

#include "documents/document_backups.h"
#include "documents/document_versions.h"
#include "platform/backups.h"
#include "platform/file_error.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace zh;
using zh::test::FolderEntries;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

QDateTime At(int day)
{
    return QDateTime(QDate(2026, 12, day), QTime(10, 0), QTimeZone::utc());
}

// A backup of `name` holding `bytes`, taken on `day`.
void Backed(const QTemporaryDir& dir, const QString& name, int day, const QByteArray& bytes)
{
    QVERIFY(QDir(dir.path()).mkpath(kBackupFolderName));
    WriteBytes(dir.filePath(kBackupFolderName + u'/' + BackupFileName(name, At(day))), bytes);
}

QStringList Listed(const std::vector<StoredVersion>& versions)
{
    QStringList listed;
    for (const StoredVersion& version : versions)
        listed << version.backup.original + u' ' + QString::number(version.backup.time.date().day()) + u' ' +
                QString::number(version.size);
    return listed;
}

}  // namespace

class DocumentVersionsTest : public QObject {
    Q_OBJECT

private slots:
    void deletedListedNewestFirst();
    void restoreNeverOverADocumentMadeMeanwhile();
    void removedForGood();
};

void DocumentVersionsTest::deletedListedNewestFirst()
{
    QTemporaryDir dir;
    const QString data = dir.path() + u'/';
    WriteBytes(data + QStringLiteral("giro.vl"), "da");
    Backed(dir, QStringLiteral("giro.vl"), 1, "g");           // its file is there
    Backed(dir, QStringLiteral("alt.vl"), 2, "aa");           // gone
    Backed(dir, QStringLiteral("alt.vl"), 5, "aaaaa");        // gone, newer
    Backed(dir, QStringLiteral("zettelhort.ovl"), 3, "key");  // no document
    Backed(dir, QStringLiteral("content.txt"), 4, "cat");     // no document
    Backed(dir, QStringLiteral("b.vl"), 3, "bbb");
    QCOMPARE(Listed(DeletedDocumentVersions(data)), QStringList({"alt.vl 5 5", "alt.vl 2 2", "b.vl 3 3"}));
    QCOMPARE(Listed(EarlierVersionsOf(data + QStringLiteral("alt.vl"))),
             QStringList({"alt.vl 5 5", "alt.vl 2 2"}));
    QVERIFY(DeletedDocumentVersions(dir.filePath(QStringLiteral("leer/"))).empty());  // no Sicherung: none
}

void DocumentVersionsTest::restoreNeverOverADocumentMadeMeanwhile()
{
    QTemporaryDir dir;
    Backed(dir, QStringLiteral("alt.vl"), 2, "alte Bytes");
    const Backup backup = DeletedDocumentVersions(dir.path()).front().backup;
    const QString target = dir.filePath(QStringLiteral("alt.vl"));

    WriteBytes(target, "neu gemacht");
    QCOMPARE(RestoreDocumentBackupIfUnchanged(backup, DocumentStamp{}, {3, {}}),
             ReplaceOutcome::ChangedOnDisk);
    QCOMPARE(ReadBytes(target), QByteArray("neu gemacht"));

    QVERIFY(QFile::remove(target));
    QCOMPARE(RestoreDocumentBackupIfUnchanged(backup, DocumentStamp{}, {3, {}}), ReplaceOutcome::Replaced);
    QCOMPARE(ReadBytes(target), QByteArray("alte Bytes"));
    QVERIFY(DeletedDocumentVersions(dir.path()).empty());
    QCOMPARE(EarlierVersionsOf(target).size(), std::size_t(1));  // the restored backup stays
}

void DocumentVersionsTest::removedForGood()
{
    QTemporaryDir dir;
    // A name too long for a backup name: its backups have a companion file.
    const QString longName = QString(240, u'x') + QStringLiteral(".vl");
    const QString longPath = dir.filePath(longName);
    // Saved twice as a save keeps backups, then deleted.
    WriteBytes(longPath, "1");
    ReplaceDocument(longPath, "2", {5, [] { return At(1); }});
    ReplaceDocument(longPath, "3", {5, [] { return At(2); }});
    QVERIFY(QFile::remove(longPath));
    Backed(dir, QStringLiteral("bleibt.vl"), 1, "b");
    const QString backups = dir.filePath(kBackupFolderName);
    QCOMPARE(FolderEntries(backups).filter(QStringLiteral(".name")).size(), 1);
    QCOMPARE(DeletedDocumentVersions(dir.path()).size(), std::size_t(3));

    // Back again: its copies are its earlier versions now, and stay.
    WriteBytes(dir.filePath(QStringLiteral("bleibt.vl")), "wieder da");
    QVERIFY_THROWS_EXCEPTION(FileError,
                             RemoveDeletedDocumentVersions(dir.path(), QStringLiteral("bleibt.vl")));
    QCOMPARE(EarlierVersionsOf(dir.filePath(QStringLiteral("bleibt.vl"))).size(), std::size_t(1));

    RemoveDeletedDocumentVersions(dir.path(), longName);
    QVERIFY(EarlierVersionsOf(longPath).empty());
    QCOMPARE(FolderEntries(backups).filter(QStringLiteral(".name")).size(), 0);
}

QTEST_GUILESS_MAIN(DocumentVersionsTest)
#include "tst_document_versions.moc"
