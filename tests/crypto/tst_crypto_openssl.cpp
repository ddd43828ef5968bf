// Differential tests against OpenSSL: the document stream, SHA-1, Base64 and
// every block cipher mode, on random data and on both AES paths.

#include <QTest>

#include <random>
#include <string>

#include "crypto/base64.h"
#include "crypto/document.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "crypto_test_support.h"
#include "openssl_reference.h"

using namespace zh;
using namespace zh::test;

namespace {

// Returns n bytes drawn evenly from all 256 values, so zero bytes and line break characters turn
// up in the data as well.
std::string RandomBytes(std::mt19937& rng, std::size_t n)
{
    std::string s(n, '\0');
    // The standard does not allow char as the type of this distribution, so int values are drawn
    // and then narrowed.
    std::uniform_int_distribution<int> byte(0, 255);
    for (char& c : s)
        c = char(byte(rng));
    return s;
}

// Both ends are included: 0 and max can be drawn, so empty input is among the cases.
std::size_t RandomSize(std::mt19937& rng, std::size_t max)
{
    return std::uniform_int_distribution<std::size_t>(0, max)(rng);
}

void AddPathRows()
{
    QTest::addColumn<AesPath>("path");
    for (AesPath path : {AesPath::Table, AesPath::Hardware})
        QTest::newRow(PathName(path)) << path;
}

}  // namespace

// Each test seeds its own generator with a constant, so a failing round comes back on the next run
// with the same standard library.
class TestCryptoOpenSsl : public QObject {
    Q_OBJECT

private slots:
    void documentStream_data() { AddPathRows(); }
    void documentStream();
    void sha1();
    void base64Encoding();
    void modes_data();
    void modes();
};

// The cipher bytes under the stored lines, joined, are OpenSSL's AES-192
// CFB-8 of the joined plain lines.
void TestCryptoOpenSsl::documentStream()
{
    QFETCH(AesPath, path);
    ZH_USE_AES_PATH(path);
    std::mt19937 rng(20261216);
    for (int round = 0; round < 60; ++round) {
        // The key text is arbitrary bytes of any length from 0 to 255, so an empty key text is
        // possible too.
        const std::string keyText = RandomBytes(rng, RandomSize(rng, 255));
        DocumentText plain;
        const std::size_t lineCount = RandomSize(rng, 30);
        // Every tenth round draws lines of up to 5000 bytes, the others up to 120. Empty lines can
        // occur in both.
        for (std::size_t i = 0; i < lineCount; ++i)
            plain.appendLine(RandomBytes(rng, RandomSize(rng, round % 10 == 0 ? 5000 : 120)));
        // A document without lines cannot end with a break. Setting the flag anyway would spoil
        // the comparison with the decrypted document at the end.
        plain.endsWithLineBreak = !plain.empty() && rng() % 2 == 0;

        const std::string file = EncryptDocument(plain, keyText);
        std::string cipherBytes, plainBytes;
        std::size_t start = 0;
        for (const std::string_view line : plain) {
            // The last line may have no CR LF after it. find then returns npos, and min turns that
            // into the end of the file.
            const std::size_t end = std::min(file.find("\r\n", start), file.size());
            const std::string decoded = DecodeBase64Text(std::string_view(file).substr(start, end - start));
            // Cipher line and plain line must have equal lengths, or the two joined streams would
            // no longer line up byte for byte.
            QCOMPARE(decoded.size(), line.size());
            cipherBytes += decoded;
            plainBytes += line;
            // Skips the CR LF. After a last line without a break this points past the end, but the
            // loop is over by then and the value is not used.
            start = end + 2;
        }
        const DocumentKey key(keyText);
        // Key and initial vector come from DocumentKey, so OpenSSL checks the cipher stream made
        // with them. The line breaks are left out on both sides because they are not encrypted.
        QCOMPARE(Hex(cipherBytes), Hex(OpenSslCrypt(EVP_aes_192_cfb8(), key.key, key.iv, plainBytes, true)));
        QCOMPARE(DecryptDocument(file, keyText), plain);
    }
}

void TestCryptoOpenSsl::sha1()
{
    std::mt19937 rng(180);
    // The first 200 rounds use the lengths 0 to 199 one by one. That takes in the places where
    // SHA-1 padding needs another 64-byte block, such as 55 against 56 bytes. The later rounds
    // draw lengths up to 100000.
    for (int round = 0; round < 300; ++round) {
        const std::string message =
            RandomBytes(rng, round < 200 ? std::size_t(round) : RandomSize(rng, 100000));
        TZH_sha1 hash;
        hash.Start();
        // Fed in two pieces, to cross block boundaries anywhere.
        const std::size_t cut = RandomSize(rng, message.size());
        // The cut may fall at 0 or at the full length, so either piece can be empty and must then
        // change nothing.
        hash.AddBytes(message.data(), cut);
        hash.AddBytes(message.data() + cut, message.size() - cut);
        std::string digest(20, '\0');
        hash.Finish(digest.data());
        QCOMPARE(Hex(digest), Hex(OpenSslSha1(message)));
    }
}

void TestCryptoOpenSsl::base64Encoding()
{
    std::mt19937 rng(4648);
    for (int round = 0; round < 300; ++round) {
        // Random lengths leave remainders of 0, 1 and 2 when divided by 3, and so bring up each
        // form of Base64 padding.
        const std::string bytes = RandomBytes(rng, RandomSize(rng, 400));
        const std::string text = EncodeBase64Text(bytes);
        QCOMPARE(text, OpenSslBase64(bytes));
        // The text was compared with OpenSSL first, so this checks the decoder on Base64 known to
        // be right.
        QCOMPARE(DecodeBase64Text(text), bytes);
    }
}

void TestCryptoOpenSsl::modes_data()
{
    QTest::addColumn<AesPath>("path");
    QTest::addColumn<int>("keyBytes");
    for (AesPath path : {AesPath::Table, AesPath::Hardware})
        for (int keyBytes : {16, 24, 32})
            QTest::addRow("%s, AES-%d", PathName(path), keyBytes * 8) << path << keyBytes;
}

// Each mode in one call on random data: CBC on whole blocks (its short end is
// our own rule), the stream modes on any length; CFB-8 also in place and in
// two calls. The blocks themselves against ECB.
void TestCryptoOpenSsl::modes()
{
    QFETCH(AesPath, path);
    QFETCH(int, keyBytes);
    ZH_USE_AES_PATH(path);
    // The seed depends on the key size but not on the path, so both AES paths work on the same
    // data for a given key size.
    std::mt19937 rng(38 + keyBytes);
    using Op = void (TZH_blockcipher128::*)(const void*, void*, std::size_t);
    struct Mode {
        // Serves both to pick the OpenSSL cipher and to name the mode when a check fails.
        const char* name;
        Op encrypt;
        Op decrypt;
        // If set, the random length is rounded down to full blocks: 700 becomes 688.
        bool wholeBlocks;
    };
    const Mode modes[] = {
        {"cbc", &TZH_blockcipher128::EncryptCbc, &TZH_blockcipher128::DecryptCbc, true},
        {"cfb8", &TZH_blockcipher128::EncryptCfb8, &TZH_blockcipher128::DecryptCfb8, false},
        {"cfb", &TZH_blockcipher128::EncryptCfbBlock, &TZH_blockcipher128::DecryptCfbBlock, false},
        {"ofb", &TZH_blockcipher128::EncryptOfb, &TZH_blockcipher128::DecryptOfb, false},
        {"ctr", &TZH_blockcipher128::EncryptCtr, &TZH_blockcipher128::DecryptCtr, false},
    };
    for (int round = 0; round < 20; ++round) {
        const std::string key = RandomBytes(rng, std::size_t(keyBytes));
        std::string iv = RandomBytes(rng, 16);
        // With all bits set, the CTR counter goes to zero after the first block, which tests the
        // carry through all 16 bytes.
        if (round == 0)
            iv = std::string(16, '\xff');  // the counter wraps
        for (const Mode& mode : modes) {
            std::size_t length = RandomSize(rng, 700);
            if (mode.wholeBlocks)
                length -= length % 16;
            const std::string plain = RandomBytes(rng, length);
            const std::string expected =
                OpenSslCrypt(OpenSslAes(mode.name, key.size()), key, iv, plain, true);

            // A new cipher for each mode, so the chain left by one mode cannot reach the next.
            TZH_rijndael aes;
            aes.SetKey(key.data(), std::uint32_t(key.size() * 8), iv.data());
            std::string buffer = plain;
            (aes.*mode.encrypt)(buffer.data(), buffer.data(), buffer.size());
            // QVERIFY2 is used for its message: the modes share one test row, and the name tells
            // which of them failed.
            QVERIFY2(buffer == expected, mode.name);
            // Decryption has to start from the given initial vector again, not from the chain that
            // encryption left.
            aes.RestartChain();
            (aes.*mode.decrypt)(buffer.data(), buffer.data(), buffer.size());
            QVERIFY2(buffer == plain, mode.name);
        }

        TZH_rijndael aes;
        aes.SetKey(key.data(), std::uint32_t(key.size() * 8), iv.data());
        const std::string plain = RandomBytes(rng, 1000);
        const std::string expected = OpenSslCrypt(OpenSslAes("cfb8", key.size()), key, iv, plain, true);
        // Any cut from 0 to 1000 must give the same bytes, because CFB-8 moves its chain by single
        // bytes and has no block boundary to respect.
        const std::size_t cut = RandomSize(rng, plain.size());
        std::string buffer(plain.size(), '\0');
        aes.EncryptCfb8(plain.data(), buffer.data(), cut);
        aes.EncryptCfb8(plain.data() + cut, buffer.data() + cut, plain.size() - cut);
        QCOMPARE(Hex(buffer), Hex(expected));
        // One restart before both pieces, none between them: the second piece needs the chain left
        // by the first.
        aes.RestartChain();
        aes.DecryptCfb8(buffer.data(), buffer.data(), cut);
        aes.DecryptCfb8(buffer.data() + cut, buffer.data() + cut, plain.size() - cut);
        QCOMPARE(Hex(buffer), Hex(plain));

        const std::string blocks = RandomBytes(rng, 16 * 8);
        // ECB encrypts each block separately and takes no initial vector, so every 16 bytes of its
        // result must equal one EncryptBlock call. The CFB-8 runs above have moved this cipher's
        // chain, which must not affect single blocks.
        const std::string ecb = OpenSslCrypt(OpenSslAes("ecb", key.size()), key, {}, blocks, true);
        for (std::size_t b = 0; b < blocks.size(); b += 16) {
            std::string out(16, '\0');
            aes.EncryptBlock(blocks.data() + b, out.data());
            QCOMPARE(Hex(out), Hex(ecb.substr(b, 16)));
            aes.DecryptBlock(out.data(), out.data());
            QCOMPARE(Hex(out), Hex(blocks.substr(b, 16)));
        }
    }
}

QTEST_APPLESS_MAIN(TestCryptoOpenSsl)
#include "tst_crypto_openssl.moc"
