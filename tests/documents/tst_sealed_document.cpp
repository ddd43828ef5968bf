// The sealed document format: whatever byte is changed, cut off or added, and
// whatever a reader writes with the key sequence alone, is refused; the name a
// document was saved under comes back so that a renaming by hand shows.

#include "crypto/document.h"
#include "documents/sealed_document.h"

#include <QtTest>

using namespace zh;

namespace {

const QByteArray kKey = "die Sequenz dieses Ordners";
const QByteArray kSeed = QByteArray(32, '\x5A');
const QByteArray kOtherSeed = QByteArray(32, '\x17');

const DocumentText kText{{"PIN Karte: 1234",
                          "Konto: Gr\xfc\xdf"
                          "e"},
                         true};

std::optional<OpenedSealedDocument> Open(const QByteArray& bytes, const QByteArray& key = kKey,
                                         const QByteArray& seed = kSeed)
{
    return OpenSealedDocument(bytes, key, SigningPublicKeyOf(seed));
}

}  // namespace

Q_DECLARE_METATYPE(zh::DocumentText)

class SealedDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void textComesBackAsWritten_data();
    void textComesBackAsWritten();
    void everyChangedByteIsRefused();
    void cutOrExtendedIsRefused();
    void aReaderCannotWriteADocument();
    void savedNameComesBack();
    void everyWriteLooksDifferent();
    void recognisedByItsFirstBytesOnly();
};

void SealedDocumentTest::textComesBackAsWritten_data()
{
    QTest::addColumn<DocumentText>("text");
    QTest::newRow("empty") << DocumentText{};
    QTest::newRow("one line") << DocumentText{{"eins"}, false};
    QTest::newRow("empty line, break") << DocumentText{{""}, true};
    QTest::newRow("two lines, break") << kText;
    // A line may hold any byte but the pair CR LF: the memo writes stand-ins back as bytes.
    QTest::newRow("odd bytes") << DocumentText{{std::string_view("a\0b\rc\nd", 7), "\x81\xff"}, false};
    QTest::newRow("empty lines") << DocumentText{{"", "", "x", ""}, true};
}

void SealedDocumentTest::textComesBackAsWritten()
{
    QFETCH(DocumentText, text);
    const QByteArray sealed = SealDocument(text, "giro.vl", kKey, kSeed);
    const std::optional<OpenedSealedDocument> opened = Open(sealed);
    QVERIFY(opened);
    QVERIFY(opened->text == text);
    QCOMPARE(opened->savedName, QStringLiteral("giro.vl"));
    QCOMPARE(sealed.size(), kSealedOverhead + 7 + qsizetype(JoinLines(text).size()));
}

// Every region: marker, magic, version, nonce, name length, name, text, tag, signature.
void SealedDocumentTest::everyChangedByteIsRefused()
{
    const QByteArray sealed = SealDocument(kText, "giro.vl", kKey, kSeed);
    QVERIFY(Open(sealed));
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        for (const char flip : {'\x01', '\x80'}) {
            QByteArray changed = sealed;
            changed[i] = char(changed[i] ^ flip);
            if (Open(changed))
                QFAIL(qPrintable(
                    QStringLiteral("byte %1 changed by %2 was not refused").arg(i).arg(int(flip))));
        }
    }
    QVERIFY(!Open(sealed, "eine andere Sequenz"));
    QVERIFY(!Open(sealed, kKey, kOtherSeed));
}

void SealedDocumentTest::cutOrExtendedIsRefused()
{
    const QByteArray sealed = SealDocument(kText, "giro.vl", kKey, kSeed);
    for (qsizetype size = 0; size < sealed.size(); ++size) {
        if (Open(sealed.first(size)))
            QFAIL(qPrintable(QStringLiteral("cut to %1 bytes was not refused").arg(size)));
    }
    for (const QByteArray& tail : {QByteArray(1, '\0'), QByteArray("\r\n"), sealed})
        QVERIFY(!Open(sealed + tail));
    QVERIFY(!Open(QByteArray(1, '\0') + sealed));
    QVERIFY(!Open(QByteArray()));
}

// A reader holds the key sequence, not the signing seed: a document it seals
// with a seed of its own, or the author's document with the text replaced
// under the key sequence and signed anew, does not open.
void SealedDocumentTest::aReaderCannotWriteADocument()
{
    QVERIFY(!Open(SealDocument(kText, "giro.vl", kKey, kOtherSeed)));

    const QByteArray authors = SealDocument(kText, "giro.vl", kKey, kSeed);
    const QByteArray readers =
        SealDocument(DocumentText{{"PIN Karte: 1239"}, true}, "giro.vl", kKey, kOtherSeed);
    // The reader's text and tag under the author's signature.
    QByteArray spliced =
        readers.first(readers.size() - kSealedSignatureSize) + authors.last(kSealedSignatureSize);
    QVERIFY(!Open(spliced));
}

void SealedDocumentTest::savedNameComesBack()
{
    const QString name = QStringLiteral("Kontenübersicht 2026.vl");
    const std::optional<OpenedSealedDocument> opened = Open(SealDocument(kText, name, kKey, kSeed));
    QVERIFY(opened);
    QCOMPARE(opened->savedName, name);
    QVERIFY(!SavedUnderOtherNameNote(QStringLiteral("/daten/") + name, opened->savedName));
    const std::optional<QString> note =
        SavedUnderOtherNameNote(QStringLiteral("/daten/karte.vl"), opened->savedName);
    QVERIFY(note);
    QVERIFY(note->contains(QStringLiteral("\"Kontenübersicht 2026.vl\"")));
    QVERIFY(note->contains(QStringLiteral("karte.vl")));
}

// A fresh nonce at every write: the same text twice shares nothing after the header.
void SealedDocumentTest::everyWriteLooksDifferent()
{
    const QByteArray first = SealDocument(kText, "a.vl", kKey, kSeed);
    const QByteArray second = SealDocument(kText, "a.vl", kKey, kSeed);
    QCOMPARE(first.size(), second.size());
    QCOMPARE(first.first(7), second.first(7));
    QVERIFY(first.sliced(7, kSealedNonceSize) != second.sliced(7, kSealedNonceSize));
    const qsizetype textAt = kSealedHeaderSize + 4;
    QVERIFY(first.sliced(textAt, 4) != second.sliced(textAt, 4));
    // The key is neither the key sequence nor fixed across key sequences.
    QVERIFY(SealedDocumentKey(kKey) != SealedDocumentKey("eine andere Sequenz"));
    QCOMPARE(SealedDocumentKey(kKey).size(), 32);
}

void SealedDocumentTest::recognisedByItsFirstBytesOnly()
{
    QVERIFY(StartsAsSealedDocument(SealDocument(kText, "a.vl", kKey, kSeed)));
    const std::string lines = EncryptDocument(kText, kKey.toStdString());
    QVERIFY(!StartsAsSealedDocument(QByteArray::fromStdString(lines)));
    QVERIFY(!StartsAsSealedDocument(QByteArray()));
    QVERIFY(!StartsAsSealedDocument(QByteArray("\xff"
                                               "ZHDO")));
    QVERIFY(StartsAsSealedDocument(QByteArray("\xff"
                                              "ZHDOC")));
}

QTEST_APPLESS_MAIN(SealedDocumentTest)
#include "tst_sealed_document.moc"
