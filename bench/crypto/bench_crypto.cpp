// The cipher engine beside OpenSSL's EVP on the same data. Our side runs on
// the AES path chosen by --zh-aes=table|hardware; OpenSSL chooses its code at
// start-up from OPENSSL_ia32cap, so bench/run_crypto_bench.sh runs each side
// in its own process and prints the figures together.
//
// --zh-memory=N instead encrypts and decrypts an N MiB document once and
// prints the peak memory of the process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "crypto/aes_path.h"
#include "crypto/base64.h"
#include "crypto/document.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "openssl_reference.h"

using namespace zh;

namespace {

constexpr std::size_t kMiB = 1 << 20;
const std::string kKeyText = "Schluesselfolge fuer die Messungen";

// Made on first use from a fixed seed, so separate processes measure the same bytes. Callers first
// reach it inside their timing loop in some cases; later calls only return the reference.
const std::string& RandomMiB()
{
    static const std::string data = [] {
        std::mt19937 rng(1);
        std::string s(kMiB, '\0');
        // Keeps the low eight bits of each number, so all byte values occur, line breaks and zero
        // bytes included.
        for (char& c : s)
            c = char(rng());
        return s;
    }();
    return data;
}

// A plain document of about totalBytes in lineCount lines of printable bytes.
DocumentText MakeDocument(std::size_t totalBytes, std::size_t lineCount)
{
    // The fixed seed makes the document repeatable from run to run of the same program.
    std::mt19937 rng(2);
    const std::size_t average = totalBytes / lineCount;
    DocumentText doc;
    std::string line;
    for (std::size_t i = 0; i < lineCount; ++i) {
        // Lengths are spread evenly from 0 to twice the average, so empty lines occur and the
        // total is only near totalBytes. For 5 MiB in 100 000 lines the average is 5242880 /
        // 100000 = 52, and lines have 0 to 104 bytes.
        line.resize(std::uniform_int_distribution<std::size_t>(0, 2 * average)(rng));
        for (char& c : line)
            c = char(std::uniform_int_distribution<int>(' ', '~')(rng));
        doc.appendLine(line);
    }
    doc.endsWithLineBreak = true;
    return doc;
}

const DocumentText& Document5MiB()
{
    static const DocumentText doc = MakeDocument(5 * kMiB, 100000);
    return doc;
}

// The document benchmarks of both sides report their rate over this count of plain bytes, not over
// the longer Base64 file, so that their figures can be compared directly.
std::size_t PlainBytes(const DocumentText& doc)
{
    return doc.bytes().size();
}

// --- ours ---

void Zh_Aes192Block(benchmark::State& state)
{
    TZH_rijndael aes;
    aes.SetKeyFromText<TZH_sha1>(kKeyText);
    std::uint8_t block[16] = {};
    for (auto _ : state) {
        // Encrypts in place: the output of one round is the input of the next, so the blocks
        // depend on each other and cannot be worked on side by side. OpenSsl_Aes192Block does the
        // same.
        aes.EncryptBlock(block, block);
        benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 16);
}

// The direction is fixed at compile time, so the test inside the loop costs nothing that matters.
// Random bytes serve as input for decryption too, because CFB-8 has neither padding nor a check
// and turns any bytes into some plain text of equal length.
template <bool Decrypt>
void Zh_Cfb8(benchmark::State& state)
{
    TZH_rijndael aes;
    aes.SetKeyFromText<TZH_sha1>(kKeyText);
    std::string out(kMiB, '\0');
    for (auto _ : state) {
        if (Decrypt)
            aes.DecryptCfb8(RandomMiB().data(), out.data(), kMiB);
        else
            aes.EncryptCfb8(RandomMiB().data(), out.data(), kMiB);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

void Zh_Sha1(benchmark::State& state)
{
    std::uint8_t digest[20];
    for (auto _ : state) {
        // A new hash each round, so the figure covers start, data and finish, as the one call to
        // OpenSslSha1 does.
        TZH_sha1 hash;
        hash.Start();
        hash.AddBytes(RandomMiB().data(), kMiB);
        hash.Finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

void Zh_Base64Encode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeBase64Text(RandomMiB()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

void Zh_Base64Decode(benchmark::State& state)
{
    // The text is encoded before the loop, and the rate below counts the decoded bytes, not the
    // characters, which are a third more.
    const std::string text = EncodeBase64Text(RandomMiB());
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeBase64Text(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

void Zh_DocumentEncrypt(benchmark::State& state)
{
    const DocumentText& doc = Document5MiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptDocument(doc, kKeyText));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PlainBytes(doc)));
}

void Zh_DocumentDecrypt(benchmark::State& state)
{
    const DocumentText& doc = Document5MiB();
    // Encrypting is preparation and stays outside the loop; only the way back is timed.
    const std::string file = EncryptDocument(doc, kKeyText);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecryptDocument(file, kKeyText));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PlainBytes(doc)));
}

// The same joined into one text.
void Zh_DocumentDecryptText(benchmark::State& state)
{
    const DocumentText& doc = Document5MiB();
    const std::string file = EncryptDocument(doc, kKeyText);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecryptPlainText(file, kKeyText));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PlainBytes(doc)));
}

// The same bytes as the document in one piece: CFB-8 and Base64 alone, the
// floor for the document operations.
void Zh_CipherBase64Encrypt(benchmark::State& state)
{
    const DocumentText& doc = Document5MiB();
    const std::size_t n = PlainBytes(doc);
    const std::string joined(doc.bytes());
    std::string cipher(n, '\0');
    for (auto _ : state) {
        // The key is set up anew in each round because EncryptDocument also starts from the key
        // text each time. What remains as the difference is the work per line: many short calls in
        // place of one long one.
        TZH_rijndael aes;
        aes.SetKeyFromText<TZH_sha1>(kKeyText);
        aes.EncryptCfb8(joined.data(), cipher.data(), n);
        benchmark::DoNotOptimize(EncodeBase64Text(cipher));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void Zh_CipherBase64Decrypt(benchmark::State& state)
{
    const DocumentText& doc = Document5MiB();
    const std::string joined(doc.bytes());
    // The plain bytes stand in for cipher bytes: decrypting them gives nonsense, but takes the
    // same work as real cipher text.
    const std::string text = EncodeBase64Text(joined);
    for (auto _ : state) {
        TZH_rijndael aes;
        aes.SetKeyFromText<TZH_sha1>(kKeyText);
        std::string bytes = DecodeBase64Text(text);
        // Decrypts in place, so no second buffer is counted in the time.
        aes.DecryptCfb8(bytes.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(joined.size()));
}

// --- OpenSSL ---

struct OpenSslCipher {
    // The object owns the context from here to the destructor. The cipher's chaining state lives
    // in it, so successive calls of Run continue one stream.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    OpenSslCipher(const EVP_CIPHER* type, const std::string& key, const std::string& iv, bool encrypt)
    {
        // An empty iv stands for a mode that needs none, as with ECB, and is passed as a null
        // pointer.
        EVP_CipherInit_ex(ctx, type, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data()), encrypt);
        // Run never calls the final step, so the update alone has to deliver all output. It does
        // for whole 16-byte blocks in ECB with padding off, and for any length in CFB-8.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    ~OpenSslCipher() { EVP_CIPHER_CTX_free(ctx); }
    // The output needs room for n bytes and may be the input buffer itself. The length goes to
    // OpenSSL as an int, so n must stay below 2^31.
    void Run(const void* in, void* out, std::size_t n)
    {
        int written = 0;
        EVP_CipherUpdate(ctx, static_cast<unsigned char*>(out), &written,
                         static_cast<const unsigned char*>(in), int(n));
    }
};

void OpenSsl_Aes192Block(benchmark::State& state)
{
    // Key and start vector come from the same key text that our side gets.
    const test::DocumentKey key(kKeyText);
    OpenSslCipher aes(EVP_aes_192_ecb(), key.key, {}, true);
    std::uint8_t block[16] = {};
    for (auto _ : state) {
        aes.Run(block, block, 16);
        benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 16);
}

template <bool Decrypt>
void OpenSsl_Cfb8(benchmark::State& state)
{
    const test::DocumentKey key(kKeyText);
    OpenSslCipher aes(EVP_aes_192_cfb8(), key.key, key.iv, !Decrypt);
    std::string out(kMiB, '\0');
    for (auto _ : state) {
        aes.Run(RandomMiB().data(), out.data(), kMiB);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

void OpenSsl_Sha1(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(test::OpenSslSha1(RandomMiB()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

void OpenSsl_Base64Encode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(test::OpenSslBase64(RandomMiB()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

// EVP_DecodeBlock counts three bytes for each group of four characters and delivers padding as
// zero bytes, so the padding must be taken off the result. "QQ==" gives 3 written less 2 pads,
// that is 1 byte. The text must be well-formed Base64 and out must have room for the full three
// bytes per group; an empty text gives 0.
std::size_t OpenSslDecodeBase64(const char* in, std::size_t n, unsigned char* out)
{
    const int written = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(in), int(n));
    std::size_t pads = 0;
    while (pads < 2 && pads < n && in[n - 1 - pads] == '=')
        ++pads;
    return std::size_t(written) - pads;
}

void OpenSsl_Base64Decode(benchmark::State& state)
{
    const std::string text = EncodeBase64Text(RandomMiB());
    // Room for whole groups, padding included. One MiB encodes to 1398104 characters, so the
    // buffer has 1048578 bytes, two more than the data, because the decoder fills the padded
    // places too.
    std::string out(text.size() / 4 * 3, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(
            OpenSslDecodeBase64(text.data(), text.size(), reinterpret_cast<unsigned char*>(out.data())));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kMiB));
}

void OpenSsl_DocumentEncrypt(benchmark::State& state)
{
    const DocumentText& doc = Document5MiB();
    for (auto _ : state) {
        // Deriving the key and making the context are inside the loop, since EncryptDocument also
        // starts from the key text in every call.
        const test::DocumentKey key(kKeyText);
        OpenSslCipher aes(EVP_aes_192_cfb8(), key.key, key.iv, true);
        // The exact size of the file is added up first, two bytes per line being for CR LF, so
        // that the string grows without being copied.
        std::size_t size = 0;
        for (const std::string_view line : doc)
            size += Base64EncodedSize(line.size()) + 2;
        std::string file;
        file.reserve(size);
        std::string scratch;
        for (const std::string_view line : doc) {
            scratch.resize(line.size());
            // One context serves all lines, so the cipher runs on from each line into the next.
            // The lines must therefore be taken in order, when decrypting as well.
            aes.Run(line.data(), scratch.data(), line.size());
            const std::size_t pos = file.size();
            // EVP_EncodeBlock writes a zero byte after its text, so one more byte is made for it
            // and cut off again below. A line of 5 bytes needs 8 characters: the string grows by 9
            // and shrinks by 1. For an empty line only the zero byte is written, and CR LF alone
            // remains.
            file.resize(pos + Base64EncodedSize(line.size()) + 1);
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(file.data() + pos),
                            reinterpret_cast<const unsigned char*>(scratch.data()), int(scratch.size()));
            file.resize(file.size() - 1);
            file += "\r\n";
        }
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PlainBytes(doc)));
}

void OpenSsl_DocumentDecrypt(benchmark::State& state)
{
    const DocumentText& doc = Document5MiB();
    const std::string file = EncryptDocument(doc, kKeyText);
    for (auto _ : state) {
        const test::DocumentKey key(kKeyText);
        OpenSslCipher aes(EVP_aes_192_cfb8(), key.key, key.iv, false);
        DocumentText plain;
        std::size_t start = 0;
        while (start < file.size()) {
            // The search relies on every line of the file ending with CR LF, the last one too;
            // MakeDocument asks for that with endsWithLineBreak.
            const std::size_t end = file.find("\r\n", start);
            // The first argument is an upper bound, and the callback returns the length really
            // used. For 8 characters ending in one "=", 7 bytes are offered, the decoder writes 6
            // and the line keeps 5. Decoding and decrypting work directly in the document's own
            // memory, without a scratch buffer.
            plain.appendLine((end - start) / 4 * 3 + 1, [&](char* line) {
                const std::size_t n = OpenSslDecodeBase64(file.data() + start, end - start,
                                                          reinterpret_cast<unsigned char*>(line));
                aes.Run(line, line, n);
                return n;
            });
            start = end + 2;
        }
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PlainBytes(doc)));
}

// On Linux ru_maxrss is in KiB, hence the division. It is the highest value since the process
// started and never falls, so a step shows in it only if it needs more than every step before it.
long PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Peak memory while a document of the given size passes through each
// operation; the steps run in the order of the memory they need, so each
// peak belongs to its step.
int MeasureMemory(std::size_t mib)
{
    // The file is made line by line, so that making it needs little more
    // than the file itself.
    std::string file;
    std::size_t plainBytes = 0;
    std::size_t lineCount = 0;
    {
        // The inner block frees the generator, the cipher and the line before the measured steps
        // begin.
        std::mt19937 rng(3);
        TZH_rijndael cipher;
        cipher.SetKeyFromText<TZH_sha1>(kKeyText);
        std::string line;
        // Stops at the first line that reaches the wanted size, so the text is at most 103 bytes
        // over it. Lines of 0 to 104 bytes match those of Document5MiB.
        while (plainBytes < mib * kMiB) {
            line.resize(std::uniform_int_distribution<std::size_t>(0, 104)(rng));
            for (char& c : line)
                c = char(std::uniform_int_distribution<int>(' ', '~')(rng));
            // One cipher object encrypts all lines in turn, as the final comparison with
            // EncryptDocument's output requires.
            file += cipher.EncryptText(line);
            file += "\r\n";
            plainBytes += line.size();
            ++lineCount;
        }
    }
    std::printf("plain text %zu MiB, document file %zu MiB; peak after making the file %ld MiB\n",
                plainBytes / kMiB, file.size() / kMiB, PeakMiB());
    bool same = true;
    {
        // The block gives the joined text back before the lines are made, so the two results are
        // never held at once.
        const std::string text = DecryptPlainText(file, kKeyText);
        // The joined text has CR LF after each line, the last one included. Two lines of 10 and 20
        // bytes would give 30 + 2 * 2 = 34.
        same = same && text.size() == plainBytes + 2 * lineCount;
    }
    std::printf("peak with the file and DecryptPlainText's result: %ld MiB\n", PeakMiB());
    {
        const DocumentText read = DecryptDocument(file, kKeyText);
        std::printf("peak with the file and DecryptDocument's %zu lines: %ld MiB\n", read.lineCount(),
                    PeakMiB());
        const std::string again = EncryptDocument(read, kKeyText);
        // Compares the whole file byte for byte, which checks decrypting and encrypting together.
        same = same && again == file;
        std::printf("peak with the file, the lines and EncryptDocument's result: %ld MiB\n", PeakMiB());
    }
    std::printf("round trip reproduces the file: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}

}  // namespace

BENCHMARK(Zh_Aes192Block);
// The instances of a template get names of their own, which keeps the direction readable in the
// output and easy to pick with a filter.
BENCHMARK(Zh_Cfb8<false>)->Name("Zh_Cfb8Encrypt")->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_Cfb8<true>)->Name("Zh_Cfb8Decrypt")->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_Sha1)->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_DocumentEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_DocumentDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_DocumentDecryptText)->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_CipherBase64Encrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(Zh_CipherBase64Decrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_Aes192Block);
BENCHMARK(OpenSsl_Cfb8<false>)->Name("OpenSsl_Cfb8Encrypt")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_Cfb8<true>)->Name("OpenSsl_Cfb8Decrypt")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_Sha1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_Base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_Base64Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_DocumentEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl_DocumentDecrypt)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The options handled here are taken out and the rest moved together for the benchmark
    // library. kept starts behind the program name and never passes i, so no argument is
    // overwritten before it is read. From "prog --zh-aes=table --benchmark_filter=X" remain "prog
    // --benchmark_filter=X" and a count of 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zh-aes=table") == 0) {
            SelectAesPath(AesPath::Table);
        } else if (std::strcmp(argv[i], "--zh-aes=hardware") == 0) {
            // Ends here rather than go on and report figures of another path as those of the
            // hardware.
            if (!SelectAesPath(AesPath::Hardware)) {
                std::fprintf(stderr, "this processor has no AES instructions\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--zh-memory=", 12) == 0) {
            // Runs at once and skips the benchmarks, so a choice of AES path must stand before
            // this option to have an effect. The 12 is the length of "--zh-memory=".
            return MeasureMemory(std::strtoul(argv[i] + 12, nullptr, 10));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
