// The sealed format beside the format of lines, in one run: showing (reading
// and decrypting to lines) and writing a 5 MiB document, and showing and
// searching a folder of 10 000 documents of 10 KiB in each format. Each
// figure is the least of several passes, the files in the page cache: the
// CPU time of the whole process, and for what may use several cores (the
// sealed format's signature checks) also the time that passes.
// --documents=N uses N documents instead of 10 000.

#include "crypto/document.h"
#include "documents/document_keys.h"
#include "documents/document_names.h"
#include "documents/document_search.h"
#include "documents/entry_documents.h"
#include "documents/sealed_document.h"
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
const QByteArray kKey = "Schluesselfolge fuer die Messungen";
// The private part for signing; main derives the matching public key from it.
const QByteArray kSeed(32, '\x33');

// Sums the time of all threads of the process, so work spread over several cores counts in full
// and can exceed the time that passes.
double CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A steady clock, which setting the system time does not move. Only differences of its values mean
// anything.
double WallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes the clock as a function and returns the shortest pass in seconds. The least is used
// because interruptions and cold caches can only lengthen a pass. The start value is larger than
// any real time.
double Best(int passes, double (*now)(), const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const double start = now();
        work();
        best = std::min(best, now() - start);
    }
    return best;
}

double BestCpu(int passes, const std::function<void()>& work)
{
    return Best(passes, CpuNow, work);
}

// The sealed format checks signatures on several cores, so what a user
// waits for is the time that passes, beside the CPU time spent.
struct Timed {
    double cpu = 1e30;
    double wall = 1e30;
};

// Reads both clocks around the same pass, but keeps the least of each separately, so the two
// figures may come from different passes.
Timed BestOfBoth(int passes, const std::function<void()>& work)
{
    Timed best;
    for (int i = 0; i < passes; ++i) {
        const double cpu = CpuNow();
        const double wall = WallNow();
        work();
        best.cpu = std::min(best.cpu, CpuNow() - cpu);
        best.wall = std::min(best.wall, WallNow() - wall);
    }
    return best;
}

// Wherever two formats or two results stand in an array, index 0 is the format of lines and index
// 1 the sealed one; the columns of Row rely on that.
struct Format {
    const char* name;
    DocumentKeys keys;
};

void Row(const char* what, double lines, double sealed, double mib)
{
    std::printf("  %-30s %8.1f ms %7.1f MiB/s   %8.1f ms %7.1f MiB/s   %5.2fx\n", what, lines * 1e3,
                mib / lines, sealed * 1e3, mib / sealed, sealed / lines);
}

void Header()
{
    std::printf("  %-30s %27s   %27s   %s\n", "", "format of lines", "sealed format", "sealed/lines");
}

void LargeDocument(const Format (&formats)[2])
{
    std::mt19937 rng(2);
    // The text is made once, before the loop over the formats, so both store the same lines.
    const DocumentText text = SplitLines(PlainText(rng, 5 << 20, 50));
    const double mib = double(text.bytes().size()) / kMiB;
    const QString path = QStringLiteral("/daten/gross.vl");
    Timed show[2];
    double write[2];
    for (int f = 0; f < 2; ++f) {
        // Stored once in advance and kept in memory, so showing is timed without reading a file.
        // The same path is given for storing and for reading.
        const QByteArray stored = StoredDocumentBytes(text, formats[f].keys, path);
        show[f] = BestOfBoth(20, [&] {
            // The check makes use of the result and stops the program, so that a document read
            // wrongly cannot pass as a fast one.
            if (ReadStoredDocument(stored, formats[f].keys, path).text.lineCount() != text.lineCount())
                std::abort();
        });
        write[f] = BestCpu(20, [&] {
            if (StoredDocumentBytes(text, formats[f].keys, path).isEmpty())
                std::abort();
        });
    }
    std::printf("A document of %.1f MiB in %zu lines (best of 20):\n", mib, text.lineCount());
    Header();
    Row("show, time passed", show[0].wall, show[1].wall, mib);
    Row("show, CPU time", show[0].cpu, show[1].cpu, mib);
    Row("save (encrypt from lines)", write[0], write[1], mib);
    std::printf("\n");
}

struct Folder {
    // The folder on disk is deleted with this object. ManyDocuments makes one per format inside
    // its loop, so the first is gone before the second is filled.
    QTemporaryDir dir;
    std::vector<SearchEntry> entries;
    double plainMiB = 0;
    QString dataDir() const { return dir.path() + u'/'; }
};

void Fill(Folder& folder, const DocumentKeys& keys, int count, std::size_t bytes)
{
    // The same seed for each call gives both formats the same texts, which makes their times and
    // their hits comparable.
    std::mt19937 rng(3);
    std::size_t plainBytes = 0;
    for (int i = 0; i < count; ++i) {
        const std::string plain = SearchDocumentText(rng, i, bytes);
        plainBytes += plain.size();
        const QString path = folder.dataDir() + SearchDocumentName(i);
        const QByteArray stored = StoredDocumentBytes(SplitLines(plain), keys, path);
        QFile file(path);
        // A short write counts as a failure too, since a cut document would falsify the figures.
        if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
            std::abort();
    }
    // A hundred entries with the patterns g00_* to g99_*; the number is filled to two digits, so
    // entry 7 asks for g07_*. The documents are reached through these patterns, not by a list of
    // their names.
    for (int g = 0; g < 100; ++g)
        folder.entries.push_back({"Gruppe", QStringLiteral("Eintrag %1").arg(g).toLatin1(),
                                  QStringLiteral("g%1_*").arg(g, 2, 10, QLatin1Char('0')).toLatin1()});
    folder.plainMiB = double(plainBytes) / kMiB;
}

void ManyDocuments(const Format (&formats)[2], int count)
{
    double show[2], mib = 0;
    Timed search[2];
    std::size_t found[2] = {0, 0};
    for (int f = 0; f < 2; ++f) {
        Folder folder;
        Fill(folder, formats[f].keys, count, 10 * 1024);
        mib = folder.plainMiB;
        const auto showAll = [&] {
            // New for each pass and shared by all entries within it, so nothing found in one pass
            // shortens the next.
            FolderEntries folders;
            for (const SearchEntry& entry : folder.entries) {
                for (const QString& caption :
                     EntryTabCaptions(folder.dataDir(), QString::fromLatin1(entry.file), &folders)) {
                    // Relies on every caption coming from a file in the folder, which nothing
                    // removes during the run.
                    const QString path = *FindDocumentFile(folder.dataDir(), caption + kDocumentExtension);
                    const QByteArray stored = ReadWholeFile(path, kDocumentReadLimit);
                    if (ReadStoredDocument(stored, formats[f].keys, path).text.empty())
                        std::abort();
                }
            }
        };
        showAll();  // warms the page cache
        show[f] = BestCpu(3, showAll);
        SearchOptions options;
        // The search gets the format and the public key through its options, and the key itself as
        // a separate argument.
        options.sealed = formats[f].keys.sealed();
        options.signingPublicKey = formats[f].keys.signingPublicKey;
        search[f] = BestOfBoth(3, [&] {
            // Only the number of hits is wanted, so the callback for each hit does nothing.
            found[f] = SearchDocuments(folder.entries, folder.dataDir(),
                                       std::string_view(kKey.constData(), std::size_t(kKey.size())),
                                       "vpn-zugang", options, [](const SearchHit&) {})
                           .hits;
        });
    }
    std::printf("%d documents of 10 KiB (%.1f MiB plain), listed by 100 pattern entries (best of 3):\n",
                count, mib);
    Header();
    Row("read and decrypt each, CPU", show[0], show[1], mib);
    Row("search, time passed", search[0].wall, search[1].wall, mib);
    Row("search, CPU time", search[0].cpu, search[1].cpu, mib);
    // Both folders hold the same texts, so the two numbers should be equal; they are printed for
    // comparison and not tested.
    std::printf("  lines found: %zu and %zu\n", found[0], found[1]);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int documents = 10000;
    // The last such option counts. Text that is no number gives 0, and then only the large
    // document is measured.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--documents=", 12) == 0)
            documents = std::atoi(argv[i] + 12);
    const QByteArray publicKey = SigningPublicKeyOf(kSeed);
    // Both formats use the same key; the second field and the signing keys set them apart. The
    // order is the one the tables expect.
    const Format formats[2] = {{"lines", DocumentKeys{kKey, 1, {}, {}}},
                               {"sealed", DocumentKeys{kKey, 2, publicKey, kSeed}}};
    LargeDocument(formats);
    if (documents > 0)
        ManyDocuments(formats, documents);
    return 0;
}
