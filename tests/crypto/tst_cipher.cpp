// The cipher engine: AES and CFB-8 against the published vectors on both AES
// paths, key handling, the modes' chaining rules, the text operations, errors
// and class-level values.

#include <QTest>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "crypto/base64.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "crypto_test_support.h"

using namespace zh;
using zh::test::FromHex;
using zh::test::Hex;

namespace {

using Block = TZH_blockcipher128::Block;

// Returns a copy of the cipher's 16-byte chain block, the value the next chained operation starts
// from. The buffer must have its 16 bytes before the call, because ReadChainBlock gets only a
// pointer. Without a key the call throws EZH_blockcipher, which wipeForgetsKey relies on.
std::string ChainOf(const TZH_blockcipher128& cipher)
{
    std::string chain(16, '\0');
    cipher.ReadChainBlock(chain.data());
    return chain;
}

// Encrypts one block directly, with no mode involved. The block must hold at least 16 bytes, since
// only its address is passed on and no length is checked here.
std::string EncryptBlockOf(const TZH_rijndael& cipher, const std::string& block)
{
    std::string out(16, '\0');
    cipher.EncryptBlock(block.data(), out.data());
    return out;
}

// Adds a row for each AES path and streams the path in first, so a calling _data function has to
// declare its "path" column before the others. The callback then supplies the remaining columns in
// the order they were added.
void AddPathRows(const char* name, const std::function<void(QTestData&)>& fill)
{
    for (AesPath path : {AesPath::Table, AesPath::Hardware})
        fill(QTest::addRow("%s, %s", name, zh::test::PathName(path)) << path);
}

// Runs the call and checks both the exception type and its exact text. An exception of another
// type is not caught here and leaves the helper. QFAIL and QCOMPARE return from this helper only,
// so the calling test records the failure but carries on with its next statement.
template <class Exception>
void ExpectError(const std::function<void()>& call, const char* message)
{
    try {
        call();
        QFAIL("no exception");
    } catch (const Exception& e) {
        // Compared as strings, so that the characters count and not the two pointers.
        QCOMPARE(std::string(e.what()), std::string(message));
    }
}

// A hash whose digest fails, to show how key set-up from a text reports it.
class FailingHash : public TZH_hash {
public:
    // 160 bits is a key size that SetKey accepts, so the error the test sees comes from the
    // throwing digest and not from the size check.
    static constexpr int ClassHashSize = 160;
    // This message must not reach the caller: failingDigestReportsMemoryError expects an
    // EZH_cipher with a fixed text in its place.
    void AddBytes(const void*, std::size_t) override { throw std::runtime_error("disk on fire"); }
};

}  // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data, which supplies its rows. The tests build their own cipher objects, so no key or chain
// passes from one to the next.
class TestCipher : public QObject {
    Q_OBJECT

private slots:
    void fips197_data();
    void fips197();
    void cfb8Sp80038a_data();
    void cfb8Sp80038a();
    void knownAnswerTest_data();
    void knownAnswerTest();
    void keySizesSelectRounds_data();
    void keySizesSelectRounds();
    void digestKeyIsAes192WithZeroBytes();
    void defaultInitVectorEncryptsZeroBlock();
    void invalidKeySizeLeavesNoKey_data();
    void invalidKeySizeLeavesNoKey();
    void failingDigestReportsMemoryError();
    void operationsWithoutKeyRaise();
    void textOperationsFormOneStream_data();
    void textOperationsFormOneStream();
    void textOperationsIgnoreCipherMode();
    void modesRoundTripAndChain_data();
    void modesRoundTripAndChain();
    void bytesFollowCipherMode();
    void stepCounterCarries();
    void wipeForgetsKey();
    void classValues();
};

// One plain block under three key sizes, each on both paths. Keys and results are hex text and
// become bytes only in the test.
void TestCipher::fips197_data()
{
    QTest::addColumn<AesPath>("path");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("cipher");
    // Two digits make a byte, so left(32) is a 16-byte key, left(48) a 24-byte key and the whole
    // text a 32-byte key.
    const QByteArray keys = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    AddPathRows("AES-128", [&](QTestData& row) {
        row << keys.left(32) << QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a");
    });
    AddPathRows("AES-192", [&](QTestData& row) {
        row << keys.left(48) << QByteArray("dda97ca4864cdfe06eaf70a0ec0d7191");
    });
    AddPathRows("AES-256",
                [&](QTestData& row) { row << keys << QByteArray("8ea2b7ca516745bfeafc49904b496089"); });
}

void TestCipher::fips197()
{
    QFETCH(AesPath, path);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, cipher);
    // The path has to be chosen before the cipher below is created and keyed, because the check
    // after SetKey expects the object to be on it already.
    ZH_USE_AES_PATH(path);

    const std::string keyBytes = FromHex(key.toStdString());
    const std::string plain = FromHex("00112233445566778899aabbccddeeff");
    TZH_rijndael aes;
    // SetKey counts in bits: 24 key bytes are passed as 192.
    aes.SetKey(keyBytes.data(), std::uint32_t(keyBytes.size() * 8));
    // Without this check a row could run on the other path unnoticed, and two rows would then test
    // the same code.
    QCOMPARE(aes.UsesHardware(), path == AesPath::Hardware);

    std::string block(16, '\0');
    aes.EncryptBlock(plain.data(), block.data());
    QCOMPARE(Hex(block), cipher);
    // Input and output are the same buffer, so this also covers decrypting a block in place.
    aes.DecryptBlock(block.data(), block.data());
    QCOMPARE(Hex(block), Hex(plain));
}

// The results are 18 bytes long, two more than a block. The first 16 bytes still depend on part of
// the initial vector; for the last two the chain holds nothing but cipher bytes.
void TestCipher::cfb8Sp80038a_data()
{
    QTest::addColumn<AesPath>("path");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("cipher");
    AddPathRows("CFB8-AES128", [](QTestData& row) {
        row << QByteArray("2b7e151628aed2a6abf7158809cf4f3c")
            << QByteArray("3b79424c9c0dd436bace9e0ed4586a4f32b9");
    });
    AddPathRows("CFB8-AES192", [](QTestData& row) {
        row << QByteArray("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b")
            << QByteArray("cda2521ef0a905ca44cd057cbf0d47a0678a");
    });
    AddPathRows("CFB8-AES256", [](QTestData& row) {
        row << QByteArray("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")
            << QByteArray("dc1f1a8520a64db55fcc8ac554844e889700");
    });
}

void TestCipher::cfb8Sp80038a()
{
    QFETCH(AesPath, path);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, cipher);
    ZH_USE_AES_PATH(path);

    const std::string keyBytes = FromHex(key.toStdString());
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d");
    TZH_rijndael aes;
    // The third argument replaces the initial vector that would otherwise be derived from the key.
    // RestartChain goes back to this value.
    aes.SetKey(keyBytes.data(), std::uint32_t(keyBytes.size() * 8), iv.data());

    // In one call (with the buffer as both input and output), then in pieces
    // that continue the chain.
    std::string buffer = plain;
    aes.EncryptCfb8(buffer.data(), buffer.data(), buffer.size());
    QCOMPARE(Hex(buffer), cipher);
    // Encrypting has moved the chain on to the last 16 cipher bytes. Decryption must begin at the
    // initial vector again, or its first bytes would come out wrong.
    aes.RestartChain();
    aes.DecryptCfb8(buffer.data(), buffer.data(), buffer.size());
    QCOMPARE(Hex(buffer), Hex(plain));

    aes.RestartChain();
    std::string pieces(plain.size(), '\0');
    // The 18 bytes are cut into 5, 0 and 13. The empty call in the middle must leave the chain
    // untouched, or the last piece would differ from the single run.
    aes.EncryptCfb8(plain.data(), pieces.data(), 5);
    aes.EncryptCfb8(plain.data() + 5, pieces.data() + 5, 0);
    aes.EncryptCfb8(plain.data() + 5, pieces.data() + 5, plain.size() - 5);
    QCOMPARE(Hex(pieces), cipher);
    aes.RestartChain();
    // Cut at 9 and not at 5, to show that the pieces for decrypting need not match those used for
    // encrypting.
    aes.DecryptCfb8(pieces.data(), pieces.data(), 9);
    aes.DecryptCfb8(pieces.data() + 9, pieces.data() + 9, plain.size() - 9);
    QCOMPARE(Hex(pieces), Hex(plain));
}

void TestCipher::knownAnswerTest_data()
{
    QTest::addColumn<AesPath>("path");
    // The path is the only column, so there is nothing for the callback to add.
    AddPathRows("self test", [](QTestData&) {});
}

void TestCipher::knownAnswerTest()
{
    QFETCH(AesPath, path);
    ZH_USE_AES_PATH(path);
    // The self test can be called on the class or on an object, and needs no key to be set first.
    // The base class TZH_cipher, which has no algorithm, answers false.
    QVERIFY(TZH_rijndael::ClassKnownAnswerTest());
    QVERIFY(TZH_rijndael().KnownAnswerTest());
    QVERIFY(!TZH_cipher().KnownAnswerTest());
}

// The key is counted in whole bytes and the rounds follow from the next AES size: up to 16 bytes
// give 10 rounds, up to 24 give 12, up to 32 give 14. So 132 bits count as 16 bytes and stay at 10
// rounds, while 136 bits are 17 bytes and need 12.
void TestCipher::keySizesSelectRounds_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rounds");
    QTest::newRow("32") << 32 << 10;
    QTest::newRow("128") << 128 << 10;
    QTest::newRow("132, whole bytes only") << 132 << 10;
    QTest::newRow("136") << 136 << 12;
    QTest::newRow("160") << 160 << 12;
    QTest::newRow("192") << 192 << 12;
    QTest::newRow("196, whole bytes only") << 196 << 12;
    QTest::newRow("200") << 200 << 14;
    QTest::newRow("256") << 256 << 14;
}

void TestCipher::keySizesSelectRounds()
{
    QFETCH(int, bits);
    QFETCH(int, rounds);
    // 32 bytes cover the largest row, 256 bits, so no row reads past the array.
    const std::array<std::uint8_t, 32> key{};
    TZH_rijndael aes;
    aes.SetKey(key.data(), std::uint32_t(bits));
    QCOMPARE(aes.Rounds(), std::uint32_t(rounds));
    QVERIFY(aes.KeyReady());
}

void TestCipher::digestKeyIsAes192WithZeroBytes()
{
    // The empty key text is valid: its key is the digest of zero bytes.
    const std::string digest = FromHex("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // 20 digest bytes and 4 zero bytes make the 24 bytes of an AES-192 key.
    const std::string padded = digest + std::string(4, '\0');
    // Three ways to the same key: hashing the text, passing the digest as 160 bits, and passing
    // the padded digest as 192 bits. Equal block results show that the short key is filled up with
    // zero bytes.
    TZH_rijndael fromText, fromDigest, aes192;
    fromText.SetKeyFromText("", HashClass<TZH_sha1>);
    fromDigest.SetKey(digest.data(), 160);
    aes192.SetKey(padded.data(), 192);
    QCOMPARE(fromText.Rounds(), 12u);

    const std::string block = "0123456789abcdef";
    QCOMPARE(EncryptBlockOf(fromText, block), EncryptBlockOf(aes192, block));
    QCOMPARE(EncryptBlockOf(fromDigest, block), EncryptBlockOf(aes192, block));
    // No initial vector was given, so the starting chain comes from the key and has to agree as
    // well.
    QCOMPARE(ChainOf(fromText), ChainOf(aes192));
}

void TestCipher::defaultInitVectorEncryptsZeroBlock()
{
    TZH_rijndael aes;
    aes.SetKeyFromText<TZH_sha1>("Schlüssel");
    const std::string iv = ChainOf(aes);
    // With no initial vector given, the chain starts as the encryption of sixteen zero bytes under
    // the new key.
    QCOMPARE(iv, EncryptBlockOf(aes, std::string(16, '\0')));

    const std::string given = "fedcba9876543210";
    // Keying again puts the derived value back, so the next check shows LoadInitVector replacing
    // it.
    aes.SetKeyFromText<TZH_sha1>("Schlüssel");
    aes.LoadInitVector(given.data());
    QCOMPARE(ChainOf(aes), given);
    const std::string key(20, 'k');
    // The other way to set the vector, as an argument of SetKey, must lead to the same chain.
    aes.SetKey(key.data(), 160, given.data());
    QCOMPARE(ChainOf(aes), given);
}

void TestCipher::invalidKeySizeLeavesNoKey_data()
{
    QTest::addColumn<int>("bits");
    QTest::newRow("0") << 0;
    QTest::newRow("not a multiple of 4") << 126;
    // 260 is a multiple of 4, so only the upper limit can reject it.
    QTest::newRow("above 256") << 260;
}

void TestCipher::invalidKeySizeLeavesNoKey()
{
    QFETCH(int, bits);
    // 40 bytes are more than the 260 bits of the largest row.
    const std::array<std::uint8_t, 40> key{};
    TZH_rijndael aes;
    // A valid key comes first. The checks below then show that a failed SetKey discards the
    // earlier key and does not leave it in use.
    aes.SetKey(key.data(), 128);
    ExpectError<EZH_cipher>([&] { aes.SetKey(key.data(), std::uint32_t(bits)); }, "Invalid key size");
    QVERIFY(!aes.KeyReady());
    QCOMPARE(aes.Rounds(), 0u);
}

void TestCipher::failingDigestReportsMemoryError()
{
    TZH_rijndael aes;
    // Whatever the digest throws is turned into the cipher's own exception type, and the cipher
    // stays without a key.
    ExpectError<EZH_cipher>([&] { aes.SetKeyFromText("text", HashClass<FailingHash>); },
                            "Unable to allocate sufficient memory for hash digest");
    QVERIFY(!aes.KeyReady());
}

void TestCipher::operationsWithoutKeyRaise()
{
    TZH_rijndael aes;
    std::array<std::uint8_t, 16> in{}, out{};
    using Op = void (TZH_blockcipher128::*)(const void*, void*, std::size_t);
    // The mode functions share one signature, so a table of member pointers can put them through
    // the same check.
    const Op modes[] = {&TZH_blockcipher128::EncryptCbc,      &TZH_blockcipher128::DecryptCbc,
                        &TZH_blockcipher128::EncryptCfb8,     &TZH_blockcipher128::DecryptCfb8,
                        &TZH_blockcipher128::EncryptCfbBlock, &TZH_blockcipher128::DecryptCfbBlock,
                        &TZH_blockcipher128::EncryptOfb,      &TZH_blockcipher128::DecryptOfb,
                        &TZH_blockcipher128::EncryptCtr,      &TZH_blockcipher128::DecryptCtr};
    std::vector<std::function<void()>> calls;
    // The lambda takes op by value because the loop variable is gone when the calls run later. The
    // length is 0, so the key check has to come before any shortcut for empty input.
    for (Op op : modes)
        calls.push_back([&, op] { (aes.*op)(in.data(), out.data(), 0); });
    calls.push_back([&] { aes.EncryptBytes(in.data(), out.data(), 0); });
    calls.push_back([&] { aes.RestartChain(); });
    calls.push_back([&] { aes.LoadInitVector(in.data()); });
    calls.push_back([&] { aes.ReadChainBlock(out.data()); });
    calls.push_back([&] { aes.EncryptBlock(in.data(), out.data()); });
    calls.push_back([&] { aes.DecryptBlock(in.data(), out.data()); });
    // Empty text must raise as well, although with a key it simply gives an empty result.
    calls.push_back([&] { aes.EncryptText(""); });
    calls.push_back([&] { aes.DecryptText(""); });
    for (const auto& call : calls)
        ExpectError<EZH_blockcipher>(call, "Cipher not initialized");
}

void TestCipher::textOperationsFormOneStream_data()
{
    QTest::addColumn<AesPath>("path");
    AddPathRows("text stream", [](QTestData&) {});
}

void TestCipher::textOperationsFormOneStream()
{
    QFETCH(AesPath, path);
    ZH_USE_AES_PATH(path);
    const std::string first = "Erste Zeile", second = "zweite, etwas längere Zeile";

    TZH_rijndael aes;
    aes.SetKeyFromText<TZH_sha1>("key sequence");
    const std::string iv = ChainOf(aes);
    QCOMPARE(aes.EncryptText(""), std::string());
    // An empty text adds no cipher bytes, so the chain still stands at its starting value.
    QCOMPARE(ChainOf(aes), iv);
    // The order of these two calls matters: the second text continues from the chain the first one
    // left behind.
    const std::string e1 = aes.EncryptText(first);
    const std::string e2 = aes.EncryptText(second);
    QCOMPARE(e1.size(), Base64EncodedSize(first.size()));

    // The same bytes as one CFB-8 run over both texts.
    TZH_rijndael whole;
    whole.SetKeyFromText<TZH_sha1>("key sequence");
    std::string both = first + second;
    whole.EncryptCfb8(both.data(), both.data(), both.size());
    const std::string c1 = DecodeBase64Text(e1), c2 = DecodeBase64Text(e2);
    QCOMPARE(c1 + c2, both);
    // CFB-8 resynchronises: the chain is the last 16 bytes of IV and cipher bytes.
    const std::string history = iv + both;
    // Putting the initial vector in front makes the rule hold for short streams too. After the 11
    // bytes of the first text alone, the chain would be the last 5 bytes of the vector followed by
    // 11 cipher bytes.
    QCOMPARE(ChainOf(aes), history.substr(history.size() - 16));

    TZH_rijndael fresh;
    fresh.SetKeyFromText<TZH_sha1>("key sequence");
    // The same text at the start of a stream meets another chain, so its result differs from the
    // one it had as second text.
    QVERIFY(fresh.EncryptText(second) != e2);

    TZH_rijndael reader;
    reader.SetKeyFromText<TZH_sha1>("key sequence");
    QCOMPARE(reader.DecryptText(""), std::string());
    // The texts must be read in the order they were written, with the same key. The empty text
    // before them does not shift the stream.
    QCOMPARE(reader.DecryptText(e1), first);
    QCOMPARE(reader.DecryptText(e2), second);
}

void TestCipher::textOperationsIgnoreCipherMode()
{
    TZH_rijndael reference;
    reference.SetKeyFromText<TZH_sha1>("k");
    // Computed with the mode left at its default, CBC, and still equal to the CFB-8 text in every
    // mode below.
    const std::string expected = reference.EncryptText("the same line");
    for (TZH_ciphermode mode : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR}) {
        TZH_rijndael aes;
        aes.SetKeyFromText<TZH_sha1>("k");
        aes.SetCipherMode(mode);
        QCOMPARE(aes.EncryptText("the same line"), expected);
        // EncryptText has moved the chain, so it must go back to the start before the same text
        // can be read.
        aes.RestartChain();
        QCOMPARE(aes.DecryptText(expected), std::string("the same line"));
    }
}

void TestCipher::modesRoundTripAndChain_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("CBC") << int(cmCBC);
    QTest::newRow("CFB-8") << int(cmCFB8bit);
    QTest::newRow("CFB block") << int(cmCFBblock);
    QTest::newRow("OFB") << int(cmOFB);
    QTest::newRow("CTR") << int(cmCTR);
}

// Every mode decrypts what it encrypted, for whole blocks and a short end,
// and a run split into two calls equals one call when the split falls on a
// block boundary. (OpenSSL checks the bytes themselves in the differential test.)
void TestCipher::modesRoundTripAndChain()
{
    QFETCH(int, mode);
    const std::string key = "0123456789abcdef01234567";
    std::string plain(53, '\0');
    // Stepping by the odd number 7 gives 53 different byte values, so a repeated or shifted block
    // would show up.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 7 + 1);

    // The lengths cover no data, only a short end (5), exactly one block (16), two blocks and 5
    // bytes (37), and three blocks and 5 bytes (53).
    for (std::size_t length :
         {std::size_t(0), std::size_t(5), std::size_t(16), std::size_t(37), plain.size()}) {
        TZH_rijndael aes;
        aes.SetKey(key.data(), 192);
        aes.SetCipherMode(TZH_ciphermode(mode));
        std::string cipher(length, '\0');
        aes.EncryptBytes(plain.data(), cipher.data(), length);
        aes.RestartChain();
        // Decryption works in place on a copy, because the cipher bytes are needed again for the
        // split run.
        std::string back = cipher;
        aes.DecryptBytes(back.data(), back.data(), length);
        QCOMPARE(back, plain.substr(0, length));

        // Above 16 bytes both parts have data: 37 splits into 16 and 21, 53 into 16 and 37.
        // Splitting inside a block is not covered here.
        if (length > 16) {
            aes.RestartChain();
            std::string split(length, '\0');
            aes.EncryptBytes(plain.data(), split.data(), 16);
            aes.EncryptBytes(plain.data() + 16, split.data() + 16, length - 16);
            QCOMPARE(split, cipher);
        }
    }
}

void TestCipher::bytesFollowCipherMode()
{
    const std::string key(16, 'x');
    // 27 bytes: one whole block and an end of 11, so the treatment of the short end is compared
    // too.
    const std::string plain = "sixteen byte blk and a tail";
    using Op = void (TZH_blockcipher128::*)(const void*, void*, std::size_t);
    const std::pair<TZH_ciphermode, Op> modes[] = {{cmCBC, &TZH_blockcipher128::EncryptCbc},
                                                   {cmCFB8bit, &TZH_blockcipher128::EncryptCfb8},
                                                   {cmCFBblock, &TZH_blockcipher128::EncryptCfbBlock},
                                                   {cmOFB, &TZH_blockcipher128::EncryptOfb},
                                                   {cmCTR, &TZH_blockcipher128::EncryptCtr}};
    // Each mode gets two ciphers with the same key. Sharing one would let the first call move the
    // chain for the second.
    for (const auto& [mode, op] : modes) {
        TZH_rijndael viaMode, direct;
        viaMode.SetKey(key.data(), 128);
        direct.SetKey(key.data(), 128);
        viaMode.SetCipherMode(mode);
        std::string a(plain.size(), '\0'), b(plain.size(), '\0');
        viaMode.EncryptBytes(plain.data(), a.data(), a.size());
        (direct.*op)(plain.data(), b.data(), b.size());
        QCOMPARE(a, b);
    }
    // An unknown mode does nothing.
    TZH_rijndael aes;
    aes.SetKey(key.data(), 128);
    aes.SetCipherMode(TZH_ciphermode(7));
    // Filled with dashes so that any byte written by the unknown mode would be seen.
    std::string out(plain.size(), '-');
    aes.EncryptBytes(plain.data(), out.data(), out.size());
    QCOMPARE(out, std::string(plain.size(), '-'));
}

void TestCipher::stepCounterCarries()
{
    const std::string key(16, 'x');
    TZH_rijndael aes;
    aes.SetKey(key.data(), 128);
    // The chain block is counted up as one 128-bit number with its last byte lowest. Adding 1 to
    // ...0dffffff clears three bytes and carries into the fourth, giving ...0e000000; all ff bytes
    // wrap round to zero.
    const std::pair<const char*, const char*> cases[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000001"},
        {"000000000000000000000000000000ff", "00000000000000000000000000000100"},
        {"0102030405060708090a0b0c0dffffff", "0102030405060708090a0b0c0e000000"},
        {"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000"},
    };
    for (const auto& [before, after] : cases) {
        // A key had to be set above even though nothing is encrypted, since LoadInitVector raises
        // without one.
        aes.LoadInitVector(FromHex(before).data());
        aes.StepCounter();
        QCOMPARE(Hex(ChainOf(aes)), QByteArray(after));
    }
}

void TestCipher::wipeForgetsKey()
{
    TZH_rijndael aes;
    QVERIFY(!aes.KeyReady());
    QCOMPARE(aes.CipherMode(), cmCBC);
    aes.SetKeyFromText<TZH_sha1>("secret");
    QVERIFY(aes.KeyReady());
    // Wipe returns the cipher to the unkeyed state: no key, zero rounds, and a chain that can no
    // longer be read.
    aes.Wipe();
    QVERIFY(!aes.KeyReady());
    QCOMPARE(aes.Rounds(), 0u);
    ExpectError<EZH_blockcipher>([&] { ChainOf(aes); }, "Cipher not initialized");
}

void TestCipher::classValues()
{
    // The class constants can be read at compile time. In the general classes -1 stands for a
    // value that is not fixed at that level; sizes are in bits.
    static_assert(TZH_cipher::ClassId == -1 && TZH_cipher::ClassMaxKeySize == -1 &&
                  TZH_cipher::ClassAlgorithm.empty());
    static_assert(TZH_blockcipher::ClassId == -1 && TZH_blockcipher::ClassBlockSize == -1);
    static_assert(TZH_blockcipher128::ClassId == -1 && TZH_blockcipher128::ClassMaxKeySize == -1 &&
                  TZH_blockcipher128::ClassBlockSize == 128);
    static_assert(TZH_rijndael::ClassId == 9 && TZH_rijndael::ClassMaxKeySize == 256 &&
                  TZH_rijndael::ClassBlockSize == 128 && TZH_rijndael::ClassAlgorithm == "Rijndael");

    // Held through a base pointer, so the calls must reach the values of TZH_rijndael and not the
    // -1 of the base class.
    const std::unique_ptr<TZH_blockcipher> aes = std::make_unique<TZH_rijndael>();
    QCOMPARE(aes->Id(), 9);
    QCOMPARE(aes->Algorithm(), std::string_view("Rijndael"));
    QCOMPARE(aes->MaxKeySize(), 256);
    QCOMPARE(aes->BlockSize(), 128);
    // This class fixes the block size but no key size. That is why it refuses the 32-bit key
    // below, a size TZH_rijndael accepts.
    const std::unique_ptr<TZH_blockcipher> generic = std::make_unique<TZH_blockcipher128>();
    QCOMPARE(generic->Id(), -1);
    QCOMPARE(generic->MaxKeySize(), -1);
    QCOMPARE(generic->BlockSize(), 128);
    QCOMPARE(TZH_blockcipher().BlockSize(), -1);
    // A cipher without a key size cannot be keyed.
    ExpectError<EZH_cipher>([&] { generic->SetKey("key!", 32); }, "Invalid key size");
}

// Runs the tests without creating a Qt application object. The .moc file included after it holds
// the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_APPLESS_MAIN(TestCipher)
#include "tst_cipher.moc"
