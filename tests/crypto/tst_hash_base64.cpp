// SHA-1 against the published vectors, its errors and class-level values;
// Base64 encoding and the lenient decoding rules.

#include <QTest>

#include <memory>
#include <string>

#include "crypto/base64.h"
#include "crypto/sha1.h"
#include "crypto_test_support.h"

using namespace zh;
using zh::test::FromHex;
using zh::test::Hex;

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table whose rows
// its namesake then runs through, fetching the columns by name. Messages and expected values are
// held as QByteArray and reach the hash and the Base64 functions as views or strings with explicit
// lengths, so zero bytes count as data. Digests and decoded bytes are compared as hex text, which
// keeps a mismatch readable. The slots share no state: each test builds its own hash, which must
// be started before bytes are added and is idle again after Finish.
class TestHashBase64 : public QObject {
    Q_OBJECT

private slots:
    void sha1Vectors_data();
    void sha1Vectors();
    void sha1FailsWhenIdle();
    void sha1ClassValues();
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
    void base64RoundTripsAllByteValues();
};

void TestHashBase64::sha1Vectors_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("piece");  // fed in pieces of this many bytes; 0: all at once
    QTest::addColumn<QByteArray>("digest");

    const QByteArray million(1000000, 'a');
    QTest::newRow("empty") << QByteArray() << 0 << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("abc") << QByteArray("abc") << 0 << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    QTest::newRow("448 bits") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq") << 0
                              << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // One compression for 55 bytes, two from 56; 64 fills a block exactly.
    QTest::newRow("55 bytes") << QByteArray(55, 'a') << 0
                              << QByteArray("c1c8bbdc22796e28c0e15163d20899b65621d65a");
    // Padding needs one mark byte and an 8-byte length: 55 + 9 = 64 still fits one block, 56 + 9 =
    // 65 spills into a second.
    QTest::newRow("56 bytes") << QByteArray(56, 'a') << 0
                              << QByteArray("c2db330f6083854c99d4b5bfb6e8f29f201be699");
    QTest::newRow("63 bytes") << QByteArray(63, 'a') << 0
                              << QByteArray("03f09f5b158a7a8cdad920bddc29b81c18a551f5");
    QTest::newRow("64 bytes") << QByteArray(64, 'a') << 0
                              << QByteArray("0098ba824b5c16427bd7a1122a5a442a25ec644d");
    QTest::newRow("65 bytes") << QByteArray(65, 'a') << 0
                              << QByteArray("11655326c708d70319be2610e8a57d9a5b959d3b");
    const QByteArray millionDigest("34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    QTest::newRow("million a") << million << 0 << millionDigest;
    QTest::newRow("million a, 1-byte pieces") << million << 1 << millionDigest;
    // Pieces one byte short of or beyond the 64-byte block shift the fill position with each call,
    // so bytes carried over between calls meet every offset in the block.
    QTest::newRow("million a, 63-byte pieces") << million << 63 << millionDigest;
    QTest::newRow("million a, 65-byte pieces") << million << 65 << millionDigest;
    QTest::newRow("million a, 1000-byte pieces") << million << 1000 << millionDigest;
}

void TestHashBase64::sha1Vectors()
{
    QFETCH(QByteArray, message);
    QFETCH(int, piece);
    QFETCH(QByteArray, digest);

    TZH_sha1 hash;
    hash.Start();
    if (piece == 0) {
        hash.AddText(std::string_view(message.constData(), std::size_t(message.size())));
    } else {
        // The last piece may be shorter: a million bytes in pieces of 63 leave 1 byte, in pieces
        // of 65 they leave 40.
        for (qsizetype i = 0; i < message.size(); i += piece)
            hash.AddBytes(message.constData() + i,
                          std::size_t(std::min<qsizetype>(piece, message.size() - i)));
    }
    std::string out(TZH_sha1::DigestBytes, '\0');
    hash.Finish(out.data());
    QCOMPARE(Hex(out), digest);
    QVERIFY(!hash.Started());
}

void TestHashBase64::sha1FailsWhenIdle()
{
    TZH_sha1 hash;
    char digest[20];
    // A failed QFAIL or QCOMPARE leaves only this lambda, so the checks after it can still run. An
    // exception of another type is not caught here and fails the test.
    auto expectIdleError = [&](auto&& call) {
        try {
            call();
            QFAIL("no exception");
        } catch (const EZH_hash& e) {
            QCOMPARE(std::string(e.what()), std::string("Hash not initialized"));
        }
    };
    expectIdleError([&] { hash.AddText("abc"); });
    expectIdleError([&] { hash.Finish(digest); });
    // Finish ends the digest: the hash is idle again.
    hash.Start();
    hash.Finish(digest);
    // Even an add of zero bytes must throw: the state is checked whatever the length.
    expectIdleError([&] { hash.AddBytes(digest, 0); });
}

void TestHashBase64::sha1ClassValues()
{
    // Checked at compile time, so these values must stay constant expressions. The base class uses
    // -1 and an empty name for "no algorithm".
    static_assert(TZH_hash::ClassId == -1 && TZH_hash::ClassHashSize == -1 &&
                  TZH_hash::ClassAlgorithm.empty());
    static_assert(TZH_sha1::ClassId == 2 && TZH_sha1::ClassHashSize == 160 &&
                  TZH_sha1::ClassAlgorithm == "SHA1");
    static_assert(HashClass<TZH_sha1>.HashSize == 160);

    // Calls through the base pointer must reach the SHA-1 overrides; the plain base object below
    // answers the same calls with -1, an empty name and a failed self-test. HashSize counts bits:
    // 160 is the 20-byte digest.
    const std::unique_ptr<TZH_hash> viaClass = HashClass<TZH_sha1>.Create();
    QCOMPARE(viaClass->Id(), 2);
    QCOMPARE(viaClass->Algorithm(), std::string_view("SHA1"));
    QCOMPARE(viaClass->HashSize(), 160);
    QVERIFY(viaClass->KnownAnswerTest());
    QVERIFY(HashClass<TZH_sha1>.KnownAnswerTest());

    const TZH_hash base;
    QCOMPARE(base.Id(), -1);
    QVERIFY(base.Algorithm().empty());
    QVERIFY(!base.KnownAnswerTest());
}

void TestHashBase64::base64Encode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("1 byte") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("2 bytes") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("3 bytes") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("4 bytes") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("6 bytes") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The 24 bits split into 62, 63, 62, 63, which reaches both non-alphanumeric characters and
    // fails if bytes are widened with their sign.
    QTest::newRow("high bits") << QByteArray("\xfb\xff\xbf", 3) << QByteArray("+/+/");
}

void TestHashBase64::base64Encode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    const std::string encoded =
        EncodeBase64Text(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QCOMPARE(QByteArray::fromStdString(encoded), text);
    QCOMPARE(encoded.size(), Base64EncodedSize(std::size_t(bytes.size())));
}

void TestHashBase64::base64Decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("hexBytes");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("whole group") << QByteArray("Zm9v") << QByteArray("666f6f");
    QTest::newRow("one pad") << QByteArray("Zm8=") << QByteArray("666f");
    QTest::newRow("two pads") << QByteArray("Zg==") << QByteArray("66");
    QTest::newRow("fewer than 4 characters") << QByteArray("Zm9") << QByteArray();
    // Only whole groups of four are decoded; the two left over are dropped without an error.
    QTest::newRow("6 characters read as 4") << QByteArray("Zm9vYm") << QByteArray("666f6f");
    // "=" ends only its own group.
    QTest::newRow("pad, then a whole group") << QByteArray("Zg==Zm9v") << QByteArray("66666f6f");
    // In the first two slots "=" counts as six one bits: 63 << 2 gives fc here, and two of them
    // give ff in the next row.
    QTest::newRow("pad in slot 1") << QByteArray("=AAA") << QByteArray("fc0000");
    QTest::newRow("all pads") << QByteArray("====") << QByteArray("ff");
    QTest::newRow("pad in slot 3 only") << QByteArray("Zm=v") << QByteArray("66");
    // A character outside the alphabet keeps its slot's previous value.
    QTest::newRow("outside, first group") << QByteArray("!m9v") << QByteArray("026f6f");
    QTest::newRow("outside, repeats group") << QByteArray("Zm9v!!!!") << QByteArray("666f6f666f6f");
    // The second group is read as A, g, =, =: 0 << 2 | 32 >> 4 gives 02, and the kept pad ends the
    // group after one byte.
    QTest::newRow("outside keeps a pad") << QByteArray("Zg==A!!!") << QByteArray("6602");
    // The space fills a slot instead of being skipped. The group is Z, m, 0, 9, giving 66 60 3d,
    // and the "v" is left over.
    QTest::newRow("space inside") << QByteArray("Zm 9v") << QByteArray("66603d");
    // The break takes two slots, so the second group is \r, \n, Y, m with Z and m kept from the
    // first: 25, 38, 24, 38 gives 66 66 26. "Fy" is left over.
    QTest::newRow("line break inside") << QByteArray("Zm9v\r\nYmFy") << QByteArray("666f6f666626");
}

void TestHashBase64::base64Decode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, hexBytes);
    const std::string bytes = DecodeBase64Text(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(Hex(bytes), hexBytes);
}

void TestHashBase64::base64RoundTripsAllByteValues()
{
    // Lengths run to 258 so that 256, 257 and 258 cover all three remainders of a group with every
    // byte value present: 97 is odd, so i * 97 modulo 256 repeats only after 256 steps.
    for (std::size_t n = 0; n <= 258; ++n) {
        std::string bytes(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<char>((i * 97 + n) & 0xFF);
        const std::string text = EncodeBase64Text(bytes);
        // Each started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8,
        // and none give 0.
        QCOMPARE(text.size(), 4 * ((n + 2) / 3));
        QCOMPARE(DecodeBase64Text(text), bytes);
    }
}

QTEST_APPLESS_MAIN(TestHashBase64)
#include "tst_hash_base64.moc"
