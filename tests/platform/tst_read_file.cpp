// The checked whole-file reader: only regular files, never more than the
// limit, and a file that cannot be read whole is an error naming it.
// Faults in the middle of a read are injected in tests/hardening.

#include "platform/read_file.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zh;
using namespace zh::test;

// Runs ReadWholeFile on files made in a temporary folder: content up to the limit must come back
// byte for byte, and anything else must throw a FileReadError with the right failure kind and
// German text. The two metatype declarations let the enums travel through the test tables to
// QFETCH. A last test fixes how limits are worded in those messages.
Q_DECLARE_METATYPE(zh::ReadFailure)
Q_DECLARE_METATYPE(zh::test::SpecialFile)

class ReadFileTest : public QObject {
    Q_OBJECT

private slots:
    void regularFileIsReadWhole_data();
    void regularFileIsReadWhole();
    void noRegularFileIsRefusedUnread_data();
    void noRegularFileIsRefusedUnread();
    void fileAboveTheLimitIsRefusedUnread();
    void limitTexts();

private:
    // One folder for the whole run. Rows of a test reuse the same path in it, so each row has to
    // overwrite or remove what the row before it left.
    QTemporaryDir dir_;
};

void ReadFileTest::regularFileIsReadWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one line") << QByteArray("Konto 4711\r\n");
    // 4096 is also the limit the test passes, so a file of exactly that size is still accepted.
    QTest::newRow("exactly the limit") << QByteArray(4096, 'x');
    // The explicit length keeps both zero bytes; without it the array would end at the first one
    // and hold just "a".
    QTest::newRow("zero bytes inside") << QByteArray("a\0b\0", 4);
}

void ReadFileTest::regularFileIsReadWhole()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir_.filePath(QStringLiteral("datei.vl"));
    WriteBytes(path, bytes);
    QCOMPARE(ReadWholeFile(path, 4096), bytes);
}

void ReadFileTest::noRegularFileIsRefusedUnread_data()
{
    QTest::addColumn<SpecialFile>("kind");
    QTest::addColumn<ReadFailure>("failure");
    QTest::addColumn<QString>("cause");
    for (const SpecialFile kind : kSpecialFiles) {
        // A dangling link leads to no file, so it counts as missing and not as the wrong kind. Its
        // cause stays empty, which makes the test check only the start of the message.
        const bool missing = kind == SpecialFile::DanglingLink;
        QTest::newRow(SpecialFileName(kind))
            << kind << (missing ? ReadFailure::Missing : ReadFailure::NotRegular)
            << (missing ? QString() : QStringLiteral(": keine gewöhnliche Datei"));
    }
}

// A FIFO without a writer would block a reader for ever, and /dev/zero
// would fill the memory: neither is waited on or read.
void ReadFileTest::noRegularFileIsRefusedUnread()
{
    QFETCH(SpecialFile, kind);
    QFETCH(ReadFailure, failure);
    QFETCH(QString, cause);
    const QString path = dir_.filePath(QStringLiteral("sonder.vl"));
    // The row before may have left a file, a link or a folder here. The first call removes files
    // and links, the second a folder; one of them finds nothing to do, so the results are ignored.
    QFile::remove(path);
    QDir(path).removeRecursively();
    QVERIFY(MakeSpecialFile(kind, path));
    try {
        ReadWholeFile(path, kDocumentReadLimit);
        QFAIL("no error");
    } catch (const FileReadError& error) {
        QCOMPARE(error.failure(), failure);
        QVERIFY2(error.text().startsWith(QStringLiteral("Datei %1 kann nicht geöffnet werden: ").arg(path)),
                 qPrintable(error.text()));
        QVERIFY2(cause.isEmpty() || error.text().endsWith(cause), qPrintable(error.text()));
    }
}

void ReadFileTest::fileAboveTheLimitIsRefusedUnread()
{
    const QString path = dir_.filePath(QStringLiteral("gross.ini"));
    // 1048576 + 1 = 1048577 bytes, a single byte over the 1 MiB named in the expected message.
    WriteBytes(path, QByteArray((1 << 20) + 1, 'x'));
    try {
        ReadWholeFile(path, kSettingsReadLimit);
        QFAIL("no error");
    } catch (const FileReadError& error) {
        QCOMPARE(error.failure(), ReadFailure::TooLarge);
        QCOMPARE(error.text(),
                 QStringLiteral("Datei %1 kann nicht geöffnet werden: größer als 1 MiB").arg(path));
    }
}

void ReadFileTest::limitTexts()
{
    QCOMPARE(SizeLimitText(kKeyFileReadLimit), QStringLiteral("64 KiB"));
    QCOMPARE(SizeLimitText(kSettingsReadLimit), QStringLiteral("1 MiB"));
    QCOMPARE(SizeLimitText(kCatalogueReadLimit), QStringLiteral("64 MiB"));
    QCOMPARE(SizeLimitText(kDocumentReadLimit), QStringLiteral("1 GiB"));
    // 1000 is not a multiple of 1024, so it is given in bytes and not as a rounded KiB figure.
    QCOMPARE(SizeLimitText(1000), QStringLiteral("1000 Bytes"));
}

QTEST_GUILESS_MAIN(ReadFileTest)
#include "tst_read_file.moc"
