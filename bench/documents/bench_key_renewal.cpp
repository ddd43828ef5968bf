// The renewal of the key over 1 000 documents of 10 KiB, set beside
// decrypting them alone and encrypting them alone (in memory, and written
// as the renewal writes them: atomically, each flushed to disk). The renewal
// reads, tests, re-encrypts and replaces every document and keeps its
// journal; the files lie in a temporary folder on the usual disk.

#include "crypto/document.h"
#include "documents/key_renewal.h"
#include "platform/atomic_file.h"
#include "platform/read_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kDocuments = 1000;
constexpr int kDocumentBytes = 10 * 1024;
// Two different keys of equal length, between which the renewal goes back and forth.
const std::string kKeys[2] = {std::string(64, 'a'), std::string(64, 'b')};

struct Folder {
    QTemporaryDir dir;
    QString keyFile;
    QStringList documents;
    std::vector<std::string> plain;
    // Index into kKeys of the key the files on disk are encrypted with. The constructor uses key
    // 0; after that only BM_RenewKey changes it, and BM_DecryptAll must follow it.
    int keyInForce = 0;

    Folder()
    {
        keyFile = dir.filePath(QStringLiteral("zettelhort.ovl"));
        zh::WriteFileAtomically(keyFile, QByteArray(200, 'k'));
        // The bytes above 0x7f are single Latin-1 characters. The literal is split before the "e"
        // because a hex escape would otherwise take that letter as a further digit.
        std::string line = "Konto 1234567890 bei der Bank, PIN 4711, Kennwort \"Gr\xfc\xdf" "e\" und mehr Text";
        for (int i = 0; i < kDocuments; ++i) {
            std::string text;
            // Fills up with whole lines, then pads to the exact size. A line has 71 bytes and 2
            // for CR LF, so 140 lines make 10220 bytes and 20 letters "x" follow as a last line
            // without a line break.
            while (text.size() + line.size() + 2 <= kDocumentBytes)
                text += line + "\r\n";
            text.resize(kDocumentBytes, 'x');
            plain.push_back(text);
            const QString path = dir.filePath(QStringLiteral("doc%1.vl").arg(i));
            const std::string stored = zh::EncryptPlainText(text, kKeys[0]);
            zh::WriteFileAtomically(path, QByteArray(stored.data(), qsizetype(stored.size())));
            documents.append(path);
        }
    }
};

Folder& TheFolder()
{
    // Made at the first call and shared by all benchmarks here. Each calls this before its loop,
    // so the thousand flushed writes are not timed.
    static Folder folder;
    return folder;
}

void BM_DecryptAll(benchmark::State& state)
{
    Folder& folder = TheFolder();
    for (auto _ : state) {
        for (const QString& path : folder.documents) {
            // Reading the file is part of the time, unlike in BM_EncryptAll, which works from the
            // texts kept in memory.
            const QByteArray stored = zh::ReadWholeFile(path, zh::kDocumentReadLimit);
            benchmark::DoNotOptimize(zh::DecryptDocument(std::string_view(stored.constData(), std::size_t(stored.size())),
                                                         folder.keyInForce == 0 ? kKeys[0] : kKeys[1]));
        }
    }
}

void BM_EncryptAll(benchmark::State& state)
{
    Folder& folder = TheFolder();
    for (auto _ : state) {
        for (const std::string& text : folder.plain)
            benchmark::DoNotOptimize(zh::EncryptPlainText(text, kKeys[1]));
    }
}

void BM_EncryptAndWriteAll(benchmark::State& state)
{
    Folder& folder = TheFolder();
    // A folder of its own, so that the documents the other benchmarks read stay as they are, under
    // the key that keyInForce names.
    const QString other = folder.dir.filePath(QStringLiteral("anders"));
    QDir().mkpath(other);
    for (auto _ : state) {
        // Counts from 0 in every round, so from the second round on existing files are replaced,
        // as in a renewal.
        int i = 0;
        for (const std::string& text : folder.plain) {
            const std::string stored = zh::EncryptPlainText(text, kKeys[1]);
            zh::WriteFileAtomically(QDir(other).filePath(QStringLiteral("doc%1.vl").arg(i++)),
                                    QByteArray(stored.data(), qsizetype(stored.size())));
        }
    }
}

// Each round renews to the other key and so starts where the last one ended.
void BM_RenewKey(benchmark::State& state)
{
    Folder& folder = TheFolder();
    for (auto _ : state) {
        // Turns 0 into 1 and 1 into 0.
        const int next = 1 - folder.keyInForce;
        zh::KeyRenewalRequest request;
        request.keyFile = folder.keyFile;
        request.dataFolders = {folder.dir.path() + QLatin1Char('/')};
        request.documents = folder.documents;
        request.removeKeyFileBackups = false;
        const zh::KeyRenewalResult result = zh::RenewKey(request, zh::DocumentKeys{kKeys[folder.keyInForce]}, zh::DocumentKeys{kKeys[next]},
                                                         QByteArray(200, char('k' + next)));
        if (result.renewed.size() != kDocuments)
            state.SkipWithError("not every document was renewed");
        // Must follow each renewal, or the next round would present a key the documents no longer
        // have.
        folder.keyInForce = next;
    }
}

}  // namespace

BENCHMARK(BM_DecryptAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptAll)->Unit(benchmark::kMillisecond);
// The number of rounds is fixed because each one flushes a thousand files to disk.
BENCHMARK(BM_EncryptAndWriteAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenewKey)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
