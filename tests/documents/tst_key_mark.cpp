// The mark of the key in force beside the catalogue: made by the first
// write where the folder's documents read with the key, compared at every
// later write and login.

#include "crypto/document.h"
#include "documents/key_mark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace zh;

namespace {

const QByteArray kKey = "die Sequenz dieses Ordners";
const QByteArray kOther = "eine andere Sequenz";
const QString kKeyFile = QStringLiteral("/programm/zettelhort.ovl");

void WriteDocument(const QString& path, const QByteArray& key, const std::string& plain)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(EncryptPlainText(plain, key.toStdString())));
}

QString Refusal(const QString& dataDir, const QByteArray& key)
{
    try {
        RequireKeyMarkForWrite(dataDir, key, kKeyFile);
        return {};
    } catch (const FileError& error) {
        return error.text();
    }
}

}  // namespace

class KeyMarkTest : public QObject {
    Q_OBJECT

private slots:
    void markTellsKeysApartAndHidesThem();
    void firstWriteMarksAnEmptyFolder();
    void firstWriteRefusesDocumentsOfAnotherKey();
    void firstWriteLooksIntoSubfolders_data();
    void firstWriteLooksIntoSubfolders();
    void renewalUnderWayRefusesEveryWrite();
    void damagedMarkIsRefused();
};

void KeyMarkTest::markTellsKeysApartAndHidesThem()
{
    const QByteArray mark = KeyMarkOf(kKey);
    QCOMPARE(mark.size(), 32);
    QCOMPARE(KeyMarkOf(kKey), mark);
    QVERIFY(KeyMarkOf(kOther) != mark);
    QVERIFY(KeyMarkOf(QByteArray()) != mark);
    QVERIFY(!mark.contains(kKey.left(4)));
}

// The first write marks the folder; the same key passes afterwards, another
// is refused at the login check and at a write, naming the key file to copy.
void KeyMarkTest::firstWriteMarksAnEmptyFolder()
{
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QLatin1Char('/');
    CheckKeyMark(dataDir, kOther, kKeyFile);  // no mark yet: nothing to compare
    QCOMPARE(Refusal(dataDir, kKey), QString());
    const std::optional<StoredKeyMark> stored = ReadKeyMark(dataDir);
    QVERIFY(stored);
    QCOMPARE(stored->mark, KeyMarkOf(kKey));
    QCOMPARE(stored->keyFile, QDir::toNativeSeparators(kKeyFile));
    QFile markFile(KeyMarkPath(dataDir));
    QVERIFY(markFile.open(QIODevice::ReadOnly));
    QVERIFY(!markFile.readAll().contains(kKey));

    QCOMPARE(Refusal(dataDir, kKey), QString());
    const QString expected = KeyMarkMismatchMessage(QStringLiteral("/anderes/zettelhort.ovl"), dataDir, kKeyFile);
    QVERIFY(expected.contains(QDir::toNativeSeparators(kKeyFile)));
    try {
        RequireKeyMarkForWrite(dataDir, kOther, QStringLiteral("/anderes/zettelhort.ovl"));
        QFAIL("another key wrote");
    } catch (const FileError& error) {
        QCOMPARE(error.text(), expected);
    }
    QVERIFY_THROWS_EXCEPTION(FileError, CheckKeyMark(dataDir, kOther, kKeyFile));
}

void KeyMarkTest::firstWriteRefusesDocumentsOfAnotherKey()
{
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QLatin1Char('/');
    WriteDocument(dataDir + QStringLiteral("giro.vl"), kKey,
                  "Kontonummer 1234567890, PIN 4711, Online-Banking mit TAN-Liste und Kennwort\r\n"
                  "Zweite Zeile mit der Adresse der Bank und der Telefonnummer der Hotline\r\n");
    WriteDocument(dataDir + QStringLiteral("karte.vl"), kKey, "Kartennummer 0000 1111 2222 3333\r\n");
    // A placeholder without the form of a document tells nothing about the key.
    QFile placeholder(dataDir + QStringLiteral("leer.vl"));
    QVERIFY(placeholder.open(QIODevice::WriteOnly));
    placeholder.write("alt");
    placeholder.close();
    QCOMPARE(Refusal(dataDir, kOther),
             DocumentsOfAnotherKeyMessage(kKeyFile, dataDir, dataDir + QStringLiteral("giro.vl")));
    QVERIFY(!QFile::exists(KeyMarkPath(dataDir)));
    QCOMPARE(Refusal(dataDir, kKey), QString());
    QVERIFY(QFile::exists(KeyMarkPath(dataDir)));
}

// Documents in subfolders belong to the folder too (the renewal reaches
// them): another key's there refuses the mark. The test is bounded: 64
// documents, those directly in the folder first, and the first MiB of each.
void KeyMarkTest::firstWriteLooksIntoSubfolders_data()
{
    QTest::addColumn<int>("ownDocumentsFirst");  // readable documents directly in the folder
    QTest::addColumn<int>("lineRepeats");        // size of the foreign document
    QTest::addColumn<bool>("refused");
    QTest::newRow("foreign in a subfolder") << 3 << 1 << true;
    QTest::newRow("foreign of more than 1 MiB") << 0 << 20000 << true;
    QTest::newRow("foreign behind 64 documents") << 64 << 1 << false;
}

void KeyMarkTest::firstWriteLooksIntoSubfolders()
{
    QFETCH(int, ownDocumentsFirst);
    QFETCH(int, lineRepeats);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QLatin1Char('/');
    for (int i = 0; i < ownDocumentsFirst; ++i)
        WriteDocument(dataDir + QStringLiteral("eigen%1.vl").arg(i, 2, 10, QLatin1Char('0')), kOther,
                      "Ein Text dieses Schluessels\r\n");
    QVERIFY(QDir(dataDir).mkpath(QStringLiteral("Banken/alt")));
    const QString foreign = dataDir + QStringLiteral("Banken/alt/giro.vl");
    std::string text;
    for (int i = 0; i < lineRepeats; ++i)
        text += "Kontonummer 1234567890, PIN 4711, Online-Banking mit TAN-Liste\r\n";
    WriteDocument(foreign, kKey, text);
    QVERIFY(QFileInfo(foreign).size() > (lineRepeats > 1 ? (qint64(1) << 20) : 0));

    QCOMPARE(Refusal(dataDir, kOther),
             refused ? DocumentsOfAnotherKeyMessage(kKeyFile, dataDir, foreign) : QString());
    QCOMPARE(QFile::exists(KeyMarkPath(dataDir)), !refused);
}

void KeyMarkTest::renewalUnderWayRefusesEveryWrite()
{
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QLatin1Char('/');
    WriteKeyMark(dataDir, StoredKeyMark{KeyMarkOf(kKey), kKeyFile, true});
    QCOMPARE(Refusal(dataDir, kKey), KeyRenewalUnderWayMessage(dataDir));
    QCOMPARE(Refusal(dataDir, kOther), KeyRenewalUnderWayMessage(dataDir));
}

void KeyMarkTest::damagedMarkIsRefused()
{
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QLatin1Char('/');
    QFile file(KeyMarkPath(dataDir));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Zettelhort-Schluesselmarke 1\r\nzu kurz\r\n");
    file.close();
    QCOMPARE(Refusal(dataDir, kKey), KeyMarkDamagedMessage(KeyMarkPath(dataDir)));
}

QTEST_GUILESS_MAIN(KeyMarkTest)
#include "tst_key_mark.moc"
