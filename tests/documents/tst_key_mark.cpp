// The mark of the key in force beside the catalogue: made by the first
// write where the folder's documents read with the key, compared at every
// later write and login.

#include "crypto/document.h"
#include "documents/key_mark.h"
#include "documents/sealed_document.h"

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
        RequireKeyMarkForWrite(dataDir, key, 1, kKeyFile);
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
    void markTellsTheDocumentsFormat();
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
    CheckKeyMark(dataDir, kOther, 1, kKeyFile);  // no mark yet: nothing to compare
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
        RequireKeyMarkForWrite(dataDir, kOther, 1, QStringLiteral("/anderes/zettelhort.ovl"));
        QFAIL("another key wrote");
    } catch (const FileError& error) {
        QCOMPARE(error.text(), expected);
    }
    QVERIFY_THROWS_EXCEPTION(FileError, CheckKeyMark(dataDir, kOther, 1, kKeyFile));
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

// The mark says in which format the documents are stored, under a magic of
// its own for sealed ones (which programs that know only documents of lines
// refuse as damaged). A key file of the other format is refused: a second
// program folder is told which key file to copy, a run of the program folder
// that converted the folder to log in again. The first write does not mark a
// folder whose documents are of the other format.
void KeyMarkTest::markTellsTheDocumentsFormat()
{
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QLatin1Char('/');
    RequireKeyMarkForWrite(dataDir, kKey, 2, kKeyFile);
    QFile markFile(KeyMarkPath(dataDir));
    QVERIFY(markFile.open(QIODevice::ReadOnly));
    QVERIFY(markFile.readAll().startsWith("Zettelhort-Schluesselmarke 2\r\n"));
    QCOMPARE(ReadKeyMark(dataDir)->documentFormat, 2);
    RequireKeyMarkForWrite(dataDir, kKey, 2, kKeyFile);
    CheckKeyMark(dataDir, kKey, 2, kKeyFile);

    const struct {
        QString keyFile;
        QString said;
    } refusals[] = {{QStringLiteral("/zweiter/zettelhort.ovl"),
                     QStringLiteral("Kopieren Sie die Schlüsseldatei %1").arg(QDir::toNativeSeparators(kKeyFile))},
                    {kKeyFile, QStringLiteral("melden Sie sich erneut an")}};
    for (const auto& refusal : refusals) {
        for (const bool atWrite : {false, true}) {
            try {
                if (atWrite)
                    RequireKeyMarkForWrite(dataDir, kKey, 1, refusal.keyFile);
                else
                    CheckKeyMark(dataDir, kKey, 1, refusal.keyFile);
                QFAIL("a key file for documents of lines passed");
            } catch (const KeyMarkMismatchError& error) {
                QVERIFY2(error.text().contains(refusal.said), qPrintable(error.text()));
            }
        }
    }

    // Folders without a mark, holding a document of the other format.
    QTemporaryDir sealedDir;
    const QString sealedFolder = sealedDir.path() + QLatin1Char('/');
    QFile sealed(sealedFolder + QStringLiteral("giro.vl"));
    QVERIFY(sealed.open(QIODevice::WriteOnly));
    sealed.write(SealDocument(DocumentText{{"PIN 1234"}}, QStringLiteral("giro.vl"), kKey, NewSigningSeed()));
    sealed.close();
    QVERIFY(Refusal(sealedFolder, kKey).contains(QStringLiteral("giro.vl")));
    QVERIFY(!ReadKeyMark(sealedFolder));

    QTemporaryDir linesDir;
    const QString linesFolder = linesDir.path() + QLatin1Char('/');
    WriteDocument(linesFolder + QStringLiteral("giro.vl"), kKey, "PIN 1234\r\n");
    QVERIFY_THROWS_EXCEPTION(FileError, RequireKeyMarkForWrite(linesFolder, kKey, 2, kKeyFile));
    QVERIFY(!ReadKeyMark(linesFolder));
}

QTEST_GUILESS_MAIN(KeyMarkTest)
#include "tst_key_mark.moc"
