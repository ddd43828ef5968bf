#include "../platform/test_files.h"
#include "access/key_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace zh;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

QByteArray Pattern(int length, int seed)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char((i * 37 + seed * 11) & 0xFF);  // every byte value turns up, 0 and 255 too
    return bytes;
}

Tpass Passwords(const QByteArray& read, const QByteArray& author, const QByteArray& administrator)
{
    Tpass pass;
    pass.slot(1) = read;
    pass.slot(2) = author;
    pass.slot(3) = administrator;
    return pass;
}

// Lowers the file-size limit for the process, which holds for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

}  // namespace

class KeyFileTest : public QObject {
    Q_OBJECT

private slots:
    void pinnedFileReadsAndWritesAsLaidOut();
    void roundTripForEveryLength();
    void renewedKeySequence();
    void fillerNeverHolds255();
    void fileCutShortFailsAtEveryBoundary();
    void missingFileIsReportedByItself();
    void occupiedPathIsNeverMissing_data();
    void occupiedPathIsNeverMissing();
    void largeFileIsRefused();
    void tooLongValueIsRefused_data();
    void tooLongValueIsRefused();
    void failedWriteKeepsOldFileAndKeySequence_data();
    void failedWriteKeepsOldFileAndKeySequence();
    void fileIsOwnerOnly();

private:
    QString path() const { return dir_.filePath("zettelhort.ovl"); }
    QTemporaryDir dir_;
};

// data/plain.ovl was made from the layout alone, not by the writer: a change
// of a filler length or a mask would make every user's key file unreadable.
void KeyFileTest::pinnedFileReadsAndWritesAsLaidOut()
{
    const QString pinned = QStringLiteral(ZH_KEY_FILE_DATA "/plain.ovl");
    const QByteArray key = "Schl\xfcssel-Probe\x01\xfe";
    const Tpass pass = Passwords("lesen", "Aut\xf6r", "Admin 2!");
    const std::optional<KeyFileContents> read = ReadKeyFile(pinned);
    QVERIFY(read);
    QCOMPARE(read->keySequence, key);
    QCOMPARE(read->pass.Passwords, pass.Passwords);

    // Written anew, every byte but the filler is the same.
    WriteKeyFile(path(), pass, key, false);
    const QByteArray fixture = ReadBytes(pinned);
    const QByteArray written = ReadBytes(path());
    QCOMPARE(written.size(), fixture.size());
    const int runs[5] = {23, 41, 17, 29, 11};
    const QByteArray values[4] = {key, pass.slot(1), pass.slot(2), pass.slot(3)};
    qsizetype at = 0;
    for (int i = 0; i < 4; ++i) {
        at += runs[i];
        const qsizetype length = 1 + values[i].size();
        QCOMPARE(written.mid(at, length).toHex(), fixture.mid(at, length).toHex());
        at += length;
    }
    QCOMPARE(at + runs[4], fixture.size());
}

void KeyFileTest::roundTripForEveryLength()
{
    for (int length = 0; length <= 255; ++length) {
        const QByteArray key = Pattern(length, 1);
        const Tpass pass = Passwords(Pattern((length + 85) % 256, 2), Pattern((length + 170) % 256, 3),
                                     Pattern(255 - length, 4));
        QCOMPARE(WriteKeyFile(path(), pass, key, false), key);
        const std::optional<KeyFileContents> read = ReadKeyFile(path());
        QVERIFY(read);
        QCOMPARE(read->keySequence, key);
        for (int slot = 1; slot <= 3; ++slot)
            QCOMPARE(read->pass.slot(slot), pass.slot(slot));
    }
}

void KeyFileTest::renewedKeySequence()
{
    const Tpass pass = Passwords("lesen", "autor", "admin");
    const QByteArray first = WriteKeyFile(path(), pass, "alt", true);
    QCOMPARE(first.size(), kNewKeySequenceLength);
    QVERIFY(!first.contains('\0'));
    QVERIFY(!first.contains('\xFF'));
    QCOMPARE(ReadKeyFile(path())->keySequence, first);

    const QByteArray second = WriteKeyFile(path(), pass, first, true);
    QVERIFY(second != first);
    QCOMPARE(ReadKeyFile(path())->keySequence, second);
}

// With every value empty the file is filler and four zero length bytes; a
// filler drawn from 0..255 would show a 255 in a few of these files.
void KeyFileTest::fillerNeverHolds255()
{
    qsizetype size = -1;
    for (int round = 0; round < 40; ++round) {
        WriteKeyFile(path(), Tpass(), QByteArray(), false);
        const QByteArray bytes = ReadBytes(path());
        QVERIFY(!bytes.contains('\xFF'));
        QVERIFY(size < 0 || bytes.size() == size);  // the runs are of fixed length
        size = bytes.size();
    }
}

void KeyFileTest::fileCutShortFailsAtEveryBoundary()
{
    const Tpass pass = Passwords("lesen", QByteArray(), "admin!");
    WriteKeyFile(path(), pass, "schluessel", false);
    const QByteArray whole = ReadBytes(path());
    const QString cut = dir_.filePath("cut.ovl");

    // Every prefix up to the end of the administrator password fails; from
    // there on the rest of the filler is not needed.
    qsizetype complete = -1;
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        WriteBytes(cut, whole.first(length));
        try {
            const std::optional<KeyFileContents> read = ReadKeyFile(cut);
            QVERIFY(read);
            if (complete < 0)
                complete = length;
            QCOMPARE(read->keySequence, QByteArray("schluessel"));
            QCOMPARE(read->pass.Passwords, pass.Passwords);
        } catch (const KeyFileError& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Versuch hinter dem Dateiende zu lesen"));
            QVERIFY2(complete < 0, "a longer prefix failed after a shorter one was read");
        }
    }
    QVERIFY(complete >= 4 + 10 + 5 + 6);
    QVERIFY(complete <= whole.size());

    WriteBytes(cut, whole + "angehängt");
    QCOMPARE(ReadKeyFile(cut)->pass.slot(3), QByteArray("admin!"));
}

void KeyFileTest::missingFileIsReportedByItself()
{
    QVERIFY(!ReadKeyFile(dir_.filePath("fehlt.ovl")));

    // "noOVL" is an ordinary password.
    WriteKeyFile(path(), Passwords("noOVL", "b", "c"), "k", false);
    const std::optional<KeyFileContents> read = ReadKeyFile(path());
    QVERIFY(read);
    QCOMPARE(read->pass.slot(1), QByteArray("noOVL"));
}

void KeyFileTest::occupiedPathIsNeverMissing_data()
{
    QTest::addColumn<int>("kind");
    for (const zh::test::SpecialFile kind : zh::test::kSpecialFiles)
        QTest::newRow(zh::test::SpecialFileName(kind)) << int(kind);
}

// Taken for missing, a folder, FIFO, device or a link to nothing would start
// the first start, which writes a new key sequence; each is an error naming
// the path, and a FIFO is not waited on.
void KeyFileTest::occupiedPathIsNeverMissing()
{
    QFETCH(int, kind);
    const QString path = dir_.filePath(QStringLiteral("besetzt%1.ovl").arg(kind));
    QVERIFY(zh::test::MakeSpecialFile(zh::test::SpecialFile(kind), path));
    QVERIFY(!KeyFileMissing(path));
    try {
        ReadKeyFile(path);
        QFAIL("no error");
    } catch (const KeyFileError& error) {
        QCOMPARE(error.text(), QStringLiteral("Die Schlüsseldatei %1 ist keine gewöhnliche Datei").arg(path));
    }
    QVERIFY(KeyFileMissing(dir_.filePath("fehlt.ovl")));
}

// A key file is about 1 KiB; a large file is no key file and is not read into memory.
void KeyFileTest::largeFileIsRefused()
{
    WriteKeyFile(path(), Passwords("a", "b", "c"), "k", false);
    QFile file(path());
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.resize(qint64(64) << 10));
    file.close();
    QVERIFY(ReadKeyFile(path()));  // extra bytes up to the limit are ignored

    QVERIFY(file.resize((qint64(64) << 10) + 1));
    try {
        ReadKeyFile(path());
        QFAIL("no error");
    } catch (const KeyFileError& error) {
        QCOMPARE(error.text(), QStringLiteral("Die Schlüsseldatei %1 ist größer als 64 KiB").arg(path()));
    }
}

void KeyFileTest::tooLongValueIsRefused_data()
{
    QTest::addColumn<int>("slot");  // 0: the key sequence
    QTest::addColumn<bool>("renew");
    QTest::addColumn<bool>("refused");

    QTest::newRow("read password") << 1 << false << true;
    QTest::newRow("author password") << 2 << true << true;
    QTest::newRow("administrator password") << 3 << false << true;
    QTest::newRow("key sequence") << 0 << false << true;
    QTest::newRow("key sequence being renewed") << 0 << true << false;
}

void KeyFileTest::tooLongValueIsRefused()
{
    QFETCH(int, slot);
    QFETCH(bool, renew);
    QFETCH(bool, refused);

    WriteKeyFile(path(), Passwords("a", "b", "c"), "k", false);
    const QByteArray old = ReadBytes(path());

    Tpass pass = Passwords("a", "b", "c");
    QByteArray key = "k";
    (slot == 0 ? key : pass.slot(slot)) = QByteArray(256, 'x');
    if (!refused) {
        QCOMPARE(WriteKeyFile(path(), pass, key, renew).size(), kNewKeySequenceLength);
        return;
    }
    try {
        WriteKeyFile(path(), pass, key, renew);
        QFAIL("a value of 256 bytes was written");
    } catch (const KeyFileError& error) {
        QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("höchstens 255 Zeichen")));
    }
    QCOMPARE(ReadBytes(path()), old);
}

void KeyFileTest::failedWriteKeepsOldFileAndKeySequence_data()
{
    QTest::addColumn<bool>("renew");
    QTest::newRow("same key sequence") << false;
    QTest::newRow("renewed key sequence") << true;
}

void KeyFileTest::failedWriteKeepsOldFileAndKeySequence()
{
    QFETCH(bool, renew);
    const QTemporaryDir own;
    const QString path = own.filePath("zettelhort.ovl");
    WriteKeyFile(path, Passwords("a", "b", "c"), "alt", false);
    const QByteArray old = ReadBytes(path);

    QByteArray inForce = "alt";
    {
        FileSizeLimit limit(16);
        try {
            inForce = WriteKeyFile(path, Passwords("x", "y", "z"), inForce, renew);
            QFAIL("the write did not fail");
        } catch (const KeyFileError& error) {
            QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("E/A-Fehler ")));
        }
    }
    QCOMPARE(inForce, QByteArray("alt"));
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(ReadKeyFile(path)->keySequence, QByteArray("alt"));
    QCOMPARE(test::FolderEntries(own.path()), QStringList{"zettelhort.ovl"});

    // A folder that cannot exist fails the same way.
    QVERIFY_THROWS_EXCEPTION(KeyFileError,
                             WriteKeyFile(path + "/unter.ovl", Passwords("x", "y", "z"), "k", renew));
}

void KeyFileTest::fileIsOwnerOnly()
{
    WriteKeyFile(path(), Passwords("a", "b", "c"), "k", true);
    const QFileDevice::Permissions ownerGroupOther(
        0x7077);  // without the "user" bits, which repeat one of them
    QCOMPARE(QFile::permissions(path()) & ownerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QTEST_GUILESS_MAIN(KeyFileTest)
#include "tst_key_file.moc"
