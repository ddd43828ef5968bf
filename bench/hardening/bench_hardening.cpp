// The large cases through the whole program, with their peak memory: the
// largest documents the memo shows (5 MiB of lines, shown and saved; one line
// of 5 MiB; 4 MiB of random bytes shown as a document), 100 MiB documents
// that the window refuses to show, and start-up with a catalogue of 100 000
// entries. Each case reports `peak_MiB`, the most memory the process
// held above what it held before the window started (the window and its
// memo included), and `peak_per_input`, that peak divided by the size of the
// input file. For a case's own peak run it alone (--benchmark_filter): heap
// that an earlier case freed stays with the process and hides part of a
// later case's growth.

#include "peak_memory.h"
#include "program_folder.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace zh;

constexpr double kMiB = 1024.0 * 1024.0;
const QByteArray kPassword = "autor";

// The shared peak figure, with the input's size and the peak per input byte.
void ReportPeak(benchmark::State& state, const bench::PeakMemory& peak, double inputBytes)
{
    peak.report(state);
    state.counters["input_MiB"] = inputBytes / kMiB;
    state.counters["peak_per_input"] = state.counters["peak_MiB"] * kMiB / inputBytes;
}

// A program folder whose catalogue names the one document doc.vl.
struct ProgramFolder : bench::ProgramFolderBase {
    ProgramFolder() { put("content.txt", "[A]\r\nRoot=Rubrik\r\n0b=Dokument\r\n0d=doc.vl\r\n"); }

    // Encrypts the plain text into doc.vl and returns the file's size.
    qint64 document(const QByteArray& plain) { return encryptInto("doc.vl", plain); }

    std::unique_ptr<TFmain> start(ScriptedDialogs& dialogs)
    {
        return ProgramFolderBase::start(dialogs, kPassword);
    }
};

// Lines of 0 to 104 printable bytes until the plain text reaches `bytes`.
QByteArray PlainLines(qsizetype bytes)
{
    QRandomGenerator random(3);
    QByteArray plain;
    plain.reserve(bytes + 128);
    while (plain.size() < bytes) {
        const int length = int(random.bounded(105));
        for (int i = 0; i < length; ++i)
            plain += char(random.bounded(0x20, 0x7F));
        plain += "\r\n";
    }
    return plain;
}

// Random bytes without a zero byte, which would end the text at once.
QByteArray RandomBytes(qsizetype size)
{
    QRandomGenerator random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    bytes.replace('\0', '\1');
    return bytes;
}

enum Content {
    kLines,
    kOneLine,
    kRandomBytes,
    kEmptyLines
};

// A click on the entry shows the document: file read, decrypted, put into the memo.
void BM_ShowDocument(benchmark::State& state)
{
    const auto content = Content(state.range(0));
    const qsizetype mib = state.range(1);
    ProgramFolder folder;
    qint64 fileBytes = 0;
    if (content == kRandomBytes) {
        const QByteArray garbage = RandomBytes(mib << 20);
        folder.put("doc.vl", garbage);
        fileBytes = garbage.size();
    } else if (content == kOneLine) {
        fileBytes = folder.document(QByteArray(mib << 20, 'x'));
    } else {
        // Plain text of 3/4 of the size: its document file is about `mib` MiB.
        fileBytes = folder.document(PlainLines((mib << 20) / 4 * 3));
    }
    const bench::PeakMemory peak;
    ScriptedDialogs dialogs;
    auto window = folder.start(dialogs);  // shows the document once
    for (auto _ : state) {
        window->TreeClick();
        benchmark::DoNotOptimize(window->memo()->document()->blockCount());
    }
    if (!dialogs.messages.isEmpty() || window->memo()->document()->isEmpty())
        state.SkipWithError("the document was not shown");
    ReportPeak(state, peak, double(fileBytes));
    state.SetBytesProcessed(state.iterations() * fileBytes);
}
BENCHMARK(BM_ShowDocument)
    ->ArgNames({"content", "MiB"})
    ->Args({kLines, 5})
    ->Args({kOneLine, 5})
    ->Args({kRandomBytes, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A click on an entry whose document is beyond the memo's limits: refused
// with a message from the stored file's size, before it is read; the window
// stays without a document.
void BM_RefuseLargeDocument(benchmark::State& state)
{
    const auto content = Content(state.range(0));
    const qsizetype mib = state.range(1);
    ProgramFolder folder;
    const qint64 fileBytes = content == kEmptyLines
        ? folder.document(QByteArray("\r\n").repeated((mib << 20) / 2))
        : folder.document(PlainLines((mib << 20) / 4 * 3));
    const bench::PeakMemory peak;
    ScriptedDialogs dialogs;
    auto window = folder.start(dialogs);  // refuses the document once, with a message
    qint64 refused = 0;
    for (auto _ : state) {
        // The click's refusal reaches the error box through the event handler.
        try {
            window->TreeClick();
        } catch (const std::runtime_error&) {
            ++refused;
        }
    }
    if (dialogs.messages.size() != 1 || refused != qint64(state.iterations()) ||
        !window->memo()->document()->isEmpty())
        state.SkipWithError("the document was not refused");
    ReportPeak(state, peak, double(fileBytes));
    state.SetBytesProcessed(state.iterations() * fileBytes);
}
BENCHMARK(BM_RefuseLargeDocument)
    ->ArgNames({"content", "MiB"})
    ->Args({kEmptyLines, 100})
    ->Args({kLines, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Saving the shown 5 MiB document: the memo's text encrypted and written
// atomically, then shown again.
void BM_SaveDocument(benchmark::State& state)
{
    const qsizetype mib = state.range(0);
    ProgramFolder folder;
    const qint64 fileBytes = folder.document(PlainLines((mib << 20) / 4 * 3));
    const QByteArray before = [&] {
        QFile file(folder.path("doc.vl"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const bench::PeakMemory peak;
    ScriptedDialogs dialogs;
    auto window = folder.start(dialogs);
    for (auto _ : state) {
        window->bteditClick();
        if (!window->btsaveClick())
            state.SkipWithError("the save failed");
    }
    QFile file(folder.path("doc.vl"));
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != before)
        state.SkipWithError("the unchanged document was not written back byte for byte");
    ReportPeak(state, peak, double(fileBytes));
    state.SetBytesProcessed(state.iterations() * fileBytes);
}
BENCHMARK(BM_SaveDocument)->ArgName("MiB")->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(2);

// Start-up up to the first document with a catalogue of 100 000 entries.
void BM_StartUpLargeCatalogue(benchmark::State& state)
{
    const int entries = int(state.range(0));
    ProgramFolder folder;
    folder.document("Inhalt\r\n");
    QByteArray text = "[Config]\r\nWidth=200\r\n";
    for (int h = 0; h < 26; ++h) {
        text +=
            '[' + QByteArray(1, char('A' + h)) + "]\r\nRoot=Rubrik " + QByteArray(1, char('A' + h)) + "\r\n";
        for (int n = 0; n < entries / 26 + (h < entries % 26 ? 1 : 0); ++n) {
            const QByteArray number = QByteArray::number(n);
            text += number + "b=Eintrag " + number.rightJustified(5, '0') + "\r\n" + number + "d=doc.vl\r\n";
        }
    }
    folder.put("content.txt", text);
    const bench::PeakMemory peak;
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        auto window = folder.start(dialogs);
        benchmark::DoNotOptimize(window->memo()->document()->blockCount());
    }
    ReportPeak(state, peak, double(text.size()));
    state.counters["entries"] = entries;
}
BENCHMARK(BM_StartUpLargeCatalogue)
    ->ArgName("entries")
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
