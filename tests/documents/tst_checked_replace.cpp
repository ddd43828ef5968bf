// Stamps and the checked replace: a save goes through only over the version
// its writer read, and a refused save leaves the file as it was.

#include "documents/checked_replace.h"
#include "documents/document_stamp.h"
#include "platform/file_error.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zh;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

class CheckedReplaceTest : public QObject {
    Q_OBJECT

private slots:
    void stampsTellContentApart();
    void replacesOnlyTheVersionRead_data();
    void replacesOnlyTheVersionRead();
    void writtenStampIsTheFilesStampNow();
    void unreadableFileIsNeitherReplacedNorTakenAsChanged();
};

void CheckedReplaceTest::stampsTellContentApart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("giro.vl");
    QVERIFY(!CurrentStamp(path)->exists);
    WriteBytes(path, "abc\n");
    const StampedBytes read = ReadStampedFile(path);
    QCOMPARE(read.bytes, QByteArray("abc\n"));
    QCOMPARE(read.stamp.size, 4u);
    QVERIFY(SameStamp(read.stamp, *CurrentStamp(path)));

    WriteBytes(path, "abd\n");  // same size, other bytes
    QVERIFY(!SameStamp(read.stamp, *CurrentStamp(path)));
    QVERIFY(!SameStamp(read.stamp, DocumentStamp{}));
    QVERIFY(SameStamp(DocumentStamp{}, DocumentStamp{}));

    // A folder where the document was cannot be read: no stamp, so never "unchanged".
    QFile::remove(path);
    QVERIFY(QDir(dir.path()).mkdir("giro.vl"));
    QVERIFY(!CurrentStamp(path).has_value());
}

void CheckedReplaceTest::replacesOnlyTheVersionRead_data()
{
    QTest::addColumn<QByteArray>("read");       // the file when the writer read it; "<none>": missing
    QTest::addColumn<QByteArray>("meanwhile");  // the file at the save; "<none>": missing
    QTest::addColumn<bool>("replaced");

    const QByteArray none = "<none>";
    QTest::newRow("written again with the same bytes") << QByteArray("alt\n") << QByteArray("alt\n") << true;
    QTest::newRow("changed by another") << QByteArray("alt\n") << QByteArray("fremd\n") << false;
    QTest::newRow("emptied by another") << QByteArray("alt\n") << QByteArray() << false;
    QTest::newRow("deleted by another") << QByteArray("alt\n") << none << false;
    QTest::newRow("new, still free") << none << none << true;
    QTest::newRow("new, made meanwhile") << none << QByteArray("fremd\n") << false;
}

void CheckedReplaceTest::replacesOnlyTheVersionRead()
{
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, meanwhile);
    QFETCH(bool, replaced);

    QTemporaryDir dir;
    const QString path = dir.filePath("giro.vl");
    if (read != "<none>")
        WriteBytes(path, read);
    const DocumentStamp seen = *CurrentStamp(path);
    QFile::remove(path);
    if (meanwhile != "<none>")
        WriteBytes(path, meanwhile);

    const ReplaceResult result = ReplaceIfUnchanged(path, seen, "neu\n");
    QCOMPARE(result.outcome, replaced ? ReplaceOutcome::Replaced : ReplaceOutcome::ChangedOnDisk);
    const QByteArray expected = replaced ? QByteArray("neu\n")
        : meanwhile == "<none>"          ? "<missing>"
                                         : meanwhile;
    QCOMPARE(ReadBytes(path), expected);
    // A refusal tells what it found, so that the next save can go over it when the user says so.
    if (!replaced)
        QVERIFY(SameStamp(result.written, *CurrentStamp(path)));
}

void CheckedReplaceTest::writtenStampIsTheFilesStampNow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("giro.vl");
    WriteBytes(path, "eins\n");
    ReplaceResult first = ReplaceIfUnchanged(path, *CurrentStamp(path), "zwei\n");
    QCOMPARE(first.outcome, ReplaceOutcome::Replaced);
    const DocumentStamp now = *CurrentStamp(path);
    QVERIFY(SameStamp(first.written, now));
    QCOMPARE(first.written.mtimeNs, now.mtimeNs);
    // The writer's own save is the base of its next one.
    QCOMPARE(ReplaceIfUnchanged(path, first.written, "drei\n").outcome, ReplaceOutcome::Replaced);
    QCOMPARE(ReadBytes(path), QByteArray("drei\n"));
}

void CheckedReplaceTest::unreadableFileIsNeitherReplacedNorTakenAsChanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("giro.vl");
    QVERIFY(QDir(dir.path()).mkdir("giro.vl"));
    QVERIFY_THROWS_EXCEPTION(FileReadError, ReplaceIfUnchanged(path, DocumentStamp{}, "neu\n"));
    QVERIFY(QFileInfo(path).isDir());
}

QTEST_GUILESS_MAIN(CheckedReplaceTest)
#include "tst_checked_replace.moc"
