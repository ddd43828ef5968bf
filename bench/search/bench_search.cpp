// The search beside decrypting the same documents alone, and decrypting a
// document to lines beside CFB-8 and Base64 alone, on the hardware AES path
// where the processor has it (--zh-aes=table for the table path). Each figure
// is the best of several passes in wall time, the files in the page cache;
// everything is printed with its goal in one run. --documents=N searches N
// documents instead of 10 000.

#include "crypto/aes_path.h"
#include "crypto/base64.h"
#include "crypto/document.h"
#include "crypto/rijndael.h"
#include "crypto/sha1.h"
#include "documents/document_names.h"
#include "documents/document_search.h"
#include "documents/entry_documents.h"
#include "plain_text.h"
#include "platform/file_search.h"
#include "platform/read_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>

using namespace zh;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
const std::string kKey = "Schluesselfolge fuer die Messungen";

// The shortest time of `passes` runs of work, in seconds: wall time, and the
// process's CPU time, which a machine busy with other work disturbs less.
struct Seconds {
    double wall = 1e30;
    double cpu = 1e30;
};

double CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

Seconds Best(int passes, const std::function<void()>& work)
{
    Seconds best;
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuNow();
        work();
        best.cpu = std::min(best.cpu, CpuNow() - cpuStart);
        best.wall = std::min(best.wall,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Decrypting a 5 MiB document of 100 000 lines to lines, against CFB-8 and
// Base64 alone on the same bytes in one piece.
void DecryptToLines()
{
    std::mt19937 rng(2);
    const std::string plain = PlainText(rng, 5 << 20, 50);
    const std::string file = EncryptPlainText(plain, kKey);
    const DocumentText lines = DecryptDocument(file, kKey);
    const std::string joined(lines.bytes());
    const std::string base64 = EncodeBase64Text(joined);
    const double plainMiB = double(joined.size()) / kMiB;

    const double toLines = Best(30, [&] {
                               const DocumentText text = DecryptDocument(file, kKey);
                               if (text.lineCount() != lines.lineCount())
                                   std::abort();
                           }).cpu;
    const double alone = Best(30, [&] {
                             TZH_rijndael aes;
                             aes.SetKeyFromText<TZH_sha1>(kKey);
                             std::string bytes = DecodeBase64Text(base64);
                             aes.DecryptCfb8(bytes.data(), bytes.data(), bytes.size());
                             if (bytes.size() != joined.size())
                                 std::abort();
                         }).cpu;
    std::printf("Decrypting %.1f MiB in %zu lines (CPU time):\n", plainMiB, lines.lineCount());
    std::printf("  CFB-8 + Base64 alone      %8.1f MiB/s\n", plainMiB / alone);
    std::printf("  decrypt to lines          %8.1f MiB/s\n", plainMiB / toLines);
    std::printf("  cost ratio %.2fx (goal <= 1.10x)\n\n", toLines / alone);
}

// A data folder of `count` documents of about `bytes` plain bytes each,
// listed by 100 pattern entries; every 50th document holds "VPN-Zugang".
struct Folder {
    QTemporaryDir dir;
    std::vector<SearchEntry> entries;
    double plainMiB = 0;

    QString dataDir() const { return dir.path() + u'/'; }
};

void Fill(Folder& folder, int count, std::size_t bytes)
{
    std::mt19937 rng(3);
    std::size_t plainBytes = 0;
    for (int i = 0; i < count; ++i) {
        const std::string plain = SearchDocumentText(rng, i, bytes);
        plainBytes += plain.size();
        const std::string stored = EncryptPlainText(plain, kKey);
        QFile file(folder.dataDir() + SearchDocumentName(i));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(stored.data(), qint64(stored.size())) != qint64(stored.size()))
            std::abort();
    }
    for (int g = 0; g < 100; ++g)
        folder.entries.push_back({"Gruppe", QStringLiteral("Eintrag %1").arg(g).toLatin1(),
                                  QStringLiteral("g%1_*").arg(g, 2, 10, QLatin1Char('0')).toLatin1()});
    folder.plainMiB = double(plainBytes) / kMiB;
}

void SearchFolder(int count, std::size_t bytes)
{
    Folder folder;
    Fill(folder, count, bytes);

    // What the search does with each document, without looking into it.
    std::size_t decrypted = 0;
    const auto decryptOnly = [&] {
        decrypted = 0;
        FolderEntries folders;
        for (const SearchEntry& entry : folder.entries) {
            for (const QString& caption :
                 EntryTabCaptions(folder.dataDir(), QString::fromLatin1(entry.file), &folders)) {
                const std::optional<QString> path =
                    FindDocumentFile(folder.dataDir(), caption + kDocumentExtension);
                const QByteArray stored = ReadWholeFile(*path, kDocumentReadLimit);
                const DocumentText plain =
                    DecryptDocument(std::string_view(stored.constData(), std::size_t(stored.size())), kKey);
                decrypted += plain.bytes().size();
            }
        }
    };
    SearchSummary summary;
    const auto search = [&](const char* text) {
        return [&, text] {
            summary = SearchDocuments(folder.entries, folder.dataDir(), kKey, text, SearchOptions{},
                                      [](const SearchHit&) {});
        };
    };
    decryptOnly();  // warms the page cache
    const Seconds decrypt = Best(5, decryptOnly);
    const Seconds rareSearch = Best(5, search("vpn-zugang"));
    const SearchSummary rare = summary;
    const Seconds everyLineSearch = Best(5, search("e"));
    const SearchSummary everyLine = summary;

    const double mib = folder.plainMiB;
    const auto row = [mib](const char* what, const Seconds& time) {
        std::printf("  %-24s %7.3f s %8.1f MiB/s   %7.3f s %8.1f MiB/s", what, time.cpu, mib / time.cpu,
                    time.wall, mib / time.wall);
    };
    std::printf("%zu documents of %zu KiB (%.1f MiB plain), listed by %zu pattern entries:\n", rare.documents,
                bytes / 1024, mib, folder.entries.size());
    std::printf("  %-24s %27s   %27s\n", "", "CPU time", "wall time");
    row("decrypt only", decrypt);
    std::printf("\n");
    row("search \"vpn-zugang\"", rareSearch);
    std::printf("  %zu lines found\n", rare.hits);
    row("search \"e\"", everyLineSearch);
    std::printf("  %zu lines found\n", everyLine.hits);
    std::printf("  search / decrypt-only throughput (CPU): %.2fx (goal >= 0.80x); every line found: %.2fx\n",
                decrypt.cpu / rareSearch.cpu, decrypt.cpu / everyLineSearch.cpu);
    std::printf("  searched in %.3f s CPU, %.3f s wall (goal < 1 s)\n", rareSearch.cpu, rareSearch.wall);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bool table = false;
    for (int i = 1; i < argc; ++i)
        table = table || std::strcmp(argv[i], "--zh-aes=table") == 0;
    if (table)
        SelectAesPath(AesPath::Table);
    else if (!SelectAesPath(AesPath::Hardware))
        std::printf("(this processor has no AES instructions: the table path is measured)\n");
    std::printf("AES path: %s\n\n", SelectedAesPath() == AesPath::Hardware ? "hardware" : "table");
    int documents = 10000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--documents=", 12) == 0)
            documents = std::atoi(argv[i] + 12);
    DecryptToLines();
    if (documents > 0)
        SearchFolder(documents, 10 * 1024);
    return 0;
}
