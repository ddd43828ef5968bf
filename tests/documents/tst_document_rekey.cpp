// The readability test of stored documents and their re-encryption line by
// line under another key sequence.

#include "crypto/document.h"
#include "documents/document_rekey.h"

#include <QtTest>

#include <string>

using namespace zh;

namespace {

const std::string kOld = "alte Sequenz";
const std::string kNew = "neue Sequenz, 64 Bytes lang wäre üblich";

std::string Stored(const std::string& plain, const std::string& key = kOld)
{
    return EncryptPlainText(plain, key);
}

}  // namespace

class DocumentRekeyTest : public QObject {
    Q_OBJECT

private slots:
    void readability_data();
    void readability();
    void reencryptKeepsLineBreaksAndText_data();
    void reencryptKeepsLineBreaksAndText();
    void reencryptRefusesWhatDoesNotRead();
};

void DocumentRekeyTest::readability_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("wellFormed");  // of a document's form, whatever key wrote it
    QTest::addColumn<bool>("anotherKey");  // looks written under another key
    const std::string letter = "Sehr geehrte Damen und Herren,\r\nPIN 1234, Kennwort \"Grüße\"\tEnde\r\n";
    const auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
    QTest::newRow("written with the key") << bytes(Stored(letter)) << true << true << false;
    QTest::newRow("empty") << QByteArray() << true << true << false;
    QTest::newRow("another key") << bytes(Stored(letter, kNew)) << false << true << true;
    std::string damaged = Stored(letter);
    damaged[4] = '\0';
    QTest::newRow("zero byte") << bytes(damaged) << false << false << false;
    QTest::newRow("plain line put in by hand") << bytes(Stored(letter) + "Notiz") << false << false << false;
    // "QQ==" is canonical for one byte; "QR==" decodes alike but is not what the program writes.
    std::string oneByte = Stored("A");
    QCOMPARE(oneByte.size(), std::size_t(4));
    oneByte[1] = char(oneByte[1] ^ 1);
    QTest::newRow("non-canonical Base64") << bytes(oneByte) << false << false << false;
    QTest::newRow("control character") << bytes(Stored("Zeile\x07mit Klingel")) << false << true << false;
    QTest::newRow("undefined Windows-1252 byte") << bytes(Stored("Zeile \x81")) << false << true << false;
}

void DocumentRekeyTest::readability()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readable);
    QFETCH(bool, wellFormed);
    const DocumentCheck check = CheckDocumentReadable(std::string_view(file.constData(), std::size_t(file.size())), kOld);
    QCOMPARE(check.readable, readable);
    QCOMPARE(check.wellFormed, wellFormed);
    QFETCH(bool, anotherKey);
    QCOMPARE(check.looksLikeAnotherKey(), anotherKey);
}

void DocumentRekeyTest::reencryptKeepsLineBreaksAndText_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("breaks");  // the file's breaks as they should stay
    QTest::newRow("CR LF, final break") << QByteArray("eins\r\n\r\ndrei\r\n") << QByteArray("crlf");
    QTest::newRow("no final break") << QByteArray("eins\r\nzwei") << QByteArray("crlf");
    QTest::newRow("LF and lone CR") << QByteArray("eins\nzwei\rdrei\r\n") << QByteArray("mixed");
    QTest::newRow("long line") << QByteArray(5000, 'x') + "\r\nkurz" << QByteArray("crlf");
    QTest::newRow("empty lines only") << QByteArray("\r\n\r\n") << QByteArray("crlf");
}

// The renewed file decrypts under the new key to the same text, and its
// breaks are the old file's, byte for byte (an LF stays an LF).
void DocumentRekeyTest::reencryptKeepsLineBreaksAndText()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, breaks);
    std::string file = Stored(plain.toStdString());
    if (breaks == "mixed") {
        // The program writes CR LF; a file edited elsewhere may hold other breaks.
        const std::string crlf = file;
        file.clear();
        int index = 0;
        for (std::size_t i = 0; i < crlf.size(); ++i) {
            if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') {
                file += index == 0 ? "\n" : index == 1 ? "\r" : "\r\n";
                ++index;
                ++i;
            } else {
                file += crlf[i];
            }
        }
    }
    const std::optional<std::string> renewed = ReencryptDocument(file, kOld, kNew);
    QVERIFY(renewed);
    QCOMPARE(renewed->size(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r' || file[i] == '\n')
            QCOMPARE((*renewed)[i], file[i]);
    }
    QCOMPARE(DecryptPlainText(*renewed, kNew), DecryptPlainText(file, kOld));
    if (breaks == "crlf")
        QCOMPARE(*renewed, Stored(plain.toStdString(), kNew));
    QVERIFY(*renewed != file || file.find_first_not_of("\r\n") == std::string::npos);
    QCOMPARE(ReencryptDocument(*renewed, kNew, kOld), std::optional<std::string>(file));
}

void DocumentRekeyTest::reencryptRefusesWhatDoesNotRead()
{
    const std::string foreign = Stored("Ein Text unter einem ganz anderen Schlüssel\r\n", kNew);
    QVERIFY(!ReencryptDocument(foreign, kOld, kNew));
}

QTEST_APPLESS_MAIN(DocumentRekeyTest)
#include "tst_document_rekey.moc"
