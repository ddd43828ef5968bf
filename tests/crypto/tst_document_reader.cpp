// The one-pass reader of document files against the line-by-line reader it
// replaced: on random and damaged files every line decodes to the same bytes,
// and files are written as the line-by-line stream of text encryptions.

#include <QTest>

#include <random>
#include <string>

#include "crypto/base64.h"
#include "crypto/base64_lines.h"
#include "crypto/document.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "crypto/text_lines.h"
#include "crypto_test_support.h"
#include "line_by_line_reader.h"

using namespace zh;

namespace {

const std::string kKey = "Schlüsselfolge \x01\xfe";

// Characters as damage brings them into a file: mostly Base64, with "=",
// breaks, a zero byte and bytes outside the alphabet.
char DamageCharacter(std::mt19937& rng)
{
    // Sized by the literal, not by its first zero byte.
    static constexpr char kOtherBytes[] = "==\r\n\r\n\0 !-_.\x80\xff";
    static constexpr std::string_view kOthers(kOtherBytes, sizeof kOtherBytes - 1);
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return rng() % 4 == 0 ? kOthers[rng() % kOthers.size()] : kAlphabet[rng() % kAlphabet.size()];
}

// Shorter than `longest`, of damage characters only.
std::string DamagedText(std::mt19937& rng, std::size_t longest)
{
    std::string text(rng() % longest, '\0');
    for (char& c : text)
        c = DamageCharacter(rng);
    return text;
}

// Plain lines of random lengths: mostly short, some empty, some longer than
// the runs the cipher and the decoder work in.
DocumentText RandomPlain(std::mt19937& rng, std::size_t lineCount)
{
    DocumentText plain;
    for (std::size_t i = 0; i < lineCount; ++i) {
        const unsigned kind = rng() % 16;
        const std::size_t length = kind == 0 ? 0 : kind == 1 ? 12 * 1024 + rng() % 9000 : rng() % 80;
        std::string line(length, '\0');
        for (char& c : line)
            c = char(rng());
        plain.appendLine(line);
    }
    // A last empty line is stored only with the break after it.
    plain.endsWithLineBreak = rng() % 2 == 0 || plain.line(lineCount - 1).empty();
    return plain;
}

// The same file read in pieces that end after `enough` bytes or `maxLines` lines.
DocumentText DecodeInPieces(std::string_view file, std::size_t enough, std::size_t maxLines)
{
    DocumentText decoded;
    decoded.endsWithLineBreak = lines::EndsWithLineBreak(file);
    for (std::size_t at = 0; at < file.size() && file[at] != '\0';)
        at = DecodeBase64Lines(file, at, decoded, enough, maxLines);
    return decoded;
}

// Compares and reports the first line that differs; stop at the first file
// with QTest::currentTestFailed().
void CompareReaders(const std::string& file)
{
    const DocumentText expected = test::DecodeLinesOneByOne(file);
    const std::size_t pieces[][2] = {{1, 3}, {5, 1}, {1 << 30, 2}, {1 << 30, std::size_t(-1)}};
    for (const auto [enough, maxLines] : pieces) {
        const DocumentText decoded = DecodeInPieces(file, enough, maxLines);
        if (decoded != expected) {
            for (std::size_t i = 0; i < std::min(decoded.lineCount(), expected.lineCount()); ++i)
                QCOMPARE(test::Hex(decoded.line(i)), test::Hex(expected.line(i)));
            QCOMPARE(decoded.lineCount(), expected.lineCount());
            QCOMPARE(decoded.endsWithLineBreak, expected.endsWithLineBreak);
        }
    }
    QVERIFY(DecryptDocument(file, kKey) == test::DecryptLineByLine(file, kKey));
}

}  // namespace

class TestDocumentReader : public QObject {
    Q_OBJECT

private slots:
    void singleLineDecoderFollowsTheLenientRule();
    void randomTextsReadAsLineByLine();
    void damagedFilesReadAsLineByLine();
    void filesAreWrittenAsLineByLine_data();
    void filesAreWrittenAsLineByLine();
};

// The one-pass reader sends every line it cannot read as whole groups to the
// decoder of one line; that decoder keeps the documented rule.
void TestDocumentReader::singleLineDecoderFollowsTheLenientRule()
{
    std::mt19937 rng(21);
    for (int round = 0; round < 20000; ++round) {
        const std::string line = DamagedText(rng, 24);
        QCOMPARE(test::Hex(DecodeBase64Text(line)), test::Hex(test::DecodeLineSlotBySlot(line)));
    }
}

void TestDocumentReader::randomTextsReadAsLineByLine()
{
    std::mt19937 rng(22);
    for (int round = 0; round < 5000; ++round) {
        CompareReaders(DamagedText(rng, 120));
        if (QTest::currentTestFailed())
            return;
    }
}

// Files as the program writes them, then damaged: characters changed,
// inserted, removed, and the file cut anywhere.
void TestDocumentReader::damagedFilesReadAsLineByLine()
{
    std::mt19937 rng(23);
    for (int round = 0; round < 300; ++round) {
        std::string file = EncryptDocument(RandomPlain(rng, 1 + rng() % 40), kKey);
        CompareReaders(file);
        for (unsigned hurt = rng() % 6; hurt > 0 && !file.empty(); --hurt) {
            const std::size_t at = rng() % file.size();
            switch (rng() % 3) {
            case 0: file[at] = DamageCharacter(rng); break;
            case 1: file.insert(at, 1, DamageCharacter(rng)); break;
            default: file.erase(at, 1); break;
            }
        }
        CompareReaders(file);
        CompareReaders(file.substr(0, rng() % (file.size() + 1)));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestDocumentReader::filesAreWrittenAsLineByLine_data()
{
    QTest::addColumn<AesPath>("path");
    for (const AesPath path : {AesPath::Table, AesPath::Hardware})
        QTest::newRow(test::PathName(path)) << path;
}

// Each line encrypted as a text on one cipher that runs on across lines;
// lines are grouped into runs and long lines cut into pieces only inside.
void TestDocumentReader::filesAreWrittenAsLineByLine()
{
    QFETCH(AesPath, path);
    ZH_USE_AES_PATH(path);
    std::mt19937 rng(24);
    for (int round = 0; round < 40; ++round) {
        const DocumentText plain = RandomPlain(rng, 1 + rng() % 60);
        TZH_rijndael cipher;
        cipher.SetKeyFromText<TZH_sha1>(kKey);
        std::string expected;
        for (std::size_t i = 0; i < plain.lineCount(); ++i) {
            expected += cipher.EncryptText(plain.line(i));
            if (i + 1 < plain.lineCount() || plain.endsWithLineBreak)
                expected += "\r\n";
        }
        const std::string file = EncryptDocument(plain, kKey);
        QVERIFY(file == expected);
        QVERIFY(DecryptDocument(file, kKey) == plain);
    }
}

QTEST_APPLESS_MAIN(TestDocumentReader)
#include "tst_document_reader.moc"
