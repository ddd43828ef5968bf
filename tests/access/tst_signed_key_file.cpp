// The protected key file's version 2: the documents' format and the author's
// signing public key in the header, the signing seed sealed beside the key
// sequence in the author and administrator slots only, every slot bound to
// the whole header.

#include "../platform/test_files.h"
#include "access/protected_key_file.h"
#include "access/unlock.h"

#include <sodium.h>

#include <QTemporaryDir>
#include <QTest>

using namespace zh;
using zh::test::ReadBytes;

namespace {

const QByteArray kKeySequence = "Schl\xfcssel-Probe\x01\xfe";
const QByteArray kPasswords[3] = {"lesen", "autor", "admin"};
const QByteArray kSeed(kSigningKeySize, '\x42');

Tpass Passwords(const QByteArray& read, const QByteArray& author, const QByteArray& administrator)
{
    Tpass pass;
    pass.Passwords = {read, author, administrator};
    return pass;
}

ProtectedKeyFile SignedFile(const QString& path, int format = 2)
{
    return SealKeySequence(kKeySequence, Passwords(kPasswords[0], kPasswords[1], kPasswords[2]), std::nullopt,
                           path, kMinimumKeyDerivationCost, DocumentSigning{format, kSeed});
}

// What each password opens: role, and whether it gives the key sequence and the seed.
QStringList Opened(const ProtectedKeyFile& file, const QString& path, const QByteArray& seed = kSeed)
{
    KeyFileContents stored;
    stored.protectedFile = file;
    QStringList opened;
    for (const QByteArray& password : kPasswords) {
        const Unlocked unlocked = UnlockKeyFile(stored, password, path);
        QString what = QString::number(int(unlocked.role));
        if (unlocked.role != AccessRole::None && unlocked.keySequence == kKeySequence)
            what += QStringLiteral("k");
        if (!unlocked.signingSeed.isEmpty())
            what += unlocked.signingSeed == seed ? QStringLiteral("s") : QStringLiteral("?");
        opened.append(what);
    }
    return opened;
}

}  // namespace

class SignedKeyFileTest : public QObject {
    Q_OBJECT

private slots:
    void writtenAndReadWithTheSeedForWritersOnly();
    void slotsCoverTheWholeHeader_data();
    void slotsCoverTheWholeHeader();
    void passwordChangeKeepsVersionAndSigningKey();

private:
    QTemporaryDir dir_;
};

void SignedKeyFileTest::writtenAndReadWithTheSeedForWritersOnly()
{
    const QString path = dir_.filePath(QStringLiteral("zettelhort.ovl"));
    WriteProtectedKeyFile(path, SignedFile(path));
    const QByteArray bytes = ReadBytes(path);
    QCOMPARE(bytes.size(), kProtectedKeyFileSizeV2);
    QCOMPARE(bytes.size(), 1067);
    QCOMPARE(int(bytes[6]), 2);
    QCOMPARE(int(bytes[18]), 2);
    unsigned char publicKey[32], secretKey[64];
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char*>(kSeed.constData()));
    QCOMPARE(bytes.mid(19, 32), QByteArray(reinterpret_cast<const char*>(publicKey), 32));
    QVERIFY(!bytes.contains(kSeed.left(8)));
    QVERIFY(!bytes.contains(kKeySequence));

    const std::optional<KeyFileContents> stored = ReadKeyFile(path);
    QVERIFY(stored && stored->protectedFile);
    QCOMPARE(stored->protectedFile->version, 2);
    QCOMPARE(stored->protectedFile->documentFormat, 2);
    QCOMPARE(SerializeProtectedKeyFile(*stored->protectedFile), bytes);
    QCOMPARE(Opened(*stored->protectedFile, path), QStringList({"1k", "2ks", "3ks"}));

    // The seed belongs to the header's public key, or nothing is sealed.
    ProtectedKeyFile file = *stored->protectedFile;
    const SecureBuffer key = DeriveSlotKey(kPasswords[1], file, path);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             SealSlot(file, 2, key, kKeySequence, QByteArray(32, '\x01')));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SealSlot(file, 2, key, kKeySequence));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SealSlot(file, 1, key, kKeySequence, kSeed));
}

// Any change of the header, also one with a matching checksum, opens no slot;
// one without is refused as damaged, as in version 1.
void SignedKeyFileTest::slotsCoverTheWholeHeader_data()
{
    QTest::addColumn<int>("at");
    QTest::newRow("version") << 6;
    QTest::newRow("format") << 18;
    QTest::newRow("public key, first byte") << 19;
    QTest::newRow("public key, last byte") << 50;
    QTest::newRow("checksum") << 60;
    QTest::newRow("salt") << 70;
}

void SignedKeyFileTest::slotsCoverTheWholeHeader()
{
    QFETCH(int, at);
    const QString path = dir_.filePath(QStringLiteral("kopf.ovl"));
    const QByteArray bytes = SerializeProtectedKeyFile(SignedFile(path));
    QByteArray changed = bytes;
    changed[at] = char(changed[at] ^ 0x01);
    if (at < 67)
        QVERIFY(!ParseProtectedKeyFile(changed));
    else
        QCOMPARE(Opened(*ParseProtectedKeyFile(changed), path), QStringList({"0", "0", "0"}));

    // The same change with the checksum made to fit.
    ProtectedKeyFile file = *ParseProtectedKeyFile(bytes);
    if (at == 18)
        file.documentFormat = 1;
    else if (at >= 19 && at <= 50)
        file.signingPublicKey[std::size_t(at - 19)] ^= 0x01;
    else
        return;
    QCOMPARE(Opened(*ParseProtectedKeyFile(SerializeProtectedKeyFile(file)), path),
             QStringList({"0", "0", "0"}));
}

// A field left empty keeps its slot, header and signing key; the slots
// written anew seal the same seed. Without the seed a version 2 file is not rewritten.
void SignedKeyFileTest::passwordChangeKeepsVersionAndSigningKey()
{
    const QString path = dir_.filePath(QStringLiteral("wechsel.ovl"));
    const ProtectedKeyFile before = SignedFile(path, 1);
    const ProtectedKeyFile after = SealKeySequence(kKeySequence, Passwords("", "neu", ""), before, path,
                                                   kMinimumKeyDerivationCost, DocumentSigning{2, kSeed});
    QCOMPARE(after.version, 2);
    QCOMPARE(after.documentFormat, 1);  // the kept header's
    QCOMPARE(after.signingPublicKey, before.signingPublicKey);
    KeyFileContents stored;
    stored.protectedFile = after;
    const Unlocked author = UnlockKeyFile(stored, "neu", path);
    QCOMPARE(author.role, AccessRole::Author);
    QCOMPARE(author.signingSeed, kSeed);
    QCOMPARE(Opened(after, path), QStringList({"1k", "0", "3ks"}));

    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        SealKeySequence(kKeySequence, Passwords("a", "b", "c"), before, path, kMinimumKeyDerivationCost));
    // All three anew: a new salt, still version 2 with the seed given.
    const ProtectedKeyFile renewed = SealKeySequence(kKeySequence, Passwords("a", "b", "c"), before, path,
                                                     kMinimumKeyDerivationCost, DocumentSigning{2, kSeed});
    QCOMPARE(renewed.version, 2);
    QVERIFY(renewed.salt != before.salt);
}

QTEST_GUILESS_MAIN(SignedKeyFileTest)
#include "tst_signed_key_file.moc"
