// The main window's two costly paths: showing a large document after a
// click in the tree, and start-up up to the first document with a large
// catalogue. Both should grow linearly with the size.

#include "peak_memory.h"
#include "program_folder.h"

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <utility>

namespace {

using namespace zh;

const QByteArray kPassword = "lesen";

// A program folder with a catalogue and documents.
struct ProgramFolder : bench::ProgramFolderBase {
    void document(const char* name, int lines, int lineLength)
    {
        QByteArray plain;
        plain.reserve(qsizetype(lines) * (lineLength + 2));
        for (int i = 0; i < lines; ++i) {
            QByteArray line = QByteArray::number(i) + " Kennwort \xe4\xf6\xfc \x80 ";
            line = line.leftJustified(lineLength, 'x', true);
            plain += line + "\r\n";
        }
        encryptInto(name, plain);
    }

    // 26 headings of `entries` entries each; the first entry names doc.vl.
    void catalogue(int entries)
    {
        QByteArray text = "[Config]\r\nWidth=200\r\n";
        for (char section = 'A'; section <= 'Z'; ++section) {
            text += '[' + QByteArray(1, section) + "]\r\nRoot=Rubrik " + QByteArray(1, section) + "\r\n";
            for (int n = 0; n < entries; ++n) {
                const QByteArray number = QByteArray::number(n);
                text += number + "b=Eintrag " + number.rightJustified(5, '0') + "\r\n" + number +
                    "d=" + (section == 'A' && n == 0 ? QByteArray("doc.vl") : "e" + number + ".vl") + "\r\n";
            }
        }
        put("content.txt", text);
    }

    std::unique_ptr<TFmain> start(ScriptedDialogs& dialogs)
    {
        return ProgramFolderBase::start(dialogs, kPassword);
    }
};

constexpr int kLineLength = 50;  // 100 000 lines of 50 bytes and CR LF: about 5 MiB

void BM_OpenDocument(benchmark::State& state)
{
    const int lines = int(state.range(0));
    ProgramFolder folder;
    folder.catalogue(1);
    folder.document("doc.vl", lines, kLineLength);
    ScriptedDialogs dialogs;
    auto window = folder.start(dialogs);
    for (auto _ : state) {
        window->TreeClick();
        benchmark::DoNotOptimize(window->memo()->document()->blockCount());
    }
    if (window->memo()->document()->blockCount() != lines + 1)
        state.SkipWithError("the document was not shown whole");
    state.SetBytesProcessed(state.iterations() * qint64(lines) * (kLineLength + 2));
    state.counters["lines"] = lines;
}
BENCHMARK(BM_OpenDocument)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// From the click to the memo painted, in a window on the screen, with the
// peak memory above the started window with an empty memo (measured in the
// first iteration): the time the window gives no sign of life. A short one-line document is the anchor for the large ones; run
// each case alone (--benchmark_filter) for its own peak.
void BM_ClickToPainted(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const int lineLength = int(state.range(1));
    ProgramFolder folder;
    folder.catalogue(1);
    folder.document("doc.vl", lines, lineLength);
    const double fileBytes = double(QFileInfo(folder.path("doc.vl")).size());
    ScriptedDialogs dialogs;
    auto window = folder.start(dialogs);
    window->resize(1000, 700);
    window->show();
    QApplication::processEvents();
    // The start showed the document already: the memo is emptied, and what it
    // and making the folder freed goes back, so that the peak counts it all.
    window->memo()->clear();
    malloc_trim(0);
    const bench::PeakMemory peak;
    bool firstClick = true;
    for (auto _ : state) {
        try {
            window->TreeClick();
        } catch (const std::exception&) {
            // refused as too large: the window shows its message instead
        }
        window->memo()->viewport()->repaint();
        // The peak of the click into the emptied memo; later clicks also
        // free the document shown before, and the heap may keep that.
        if (std::exchange(firstClick, false))
            peak.report(state);
    }
    state.counters["file_MiB"] = fileBytes / (1024.0 * 1024.0);
    state.counters["shown"] = window->memo()->document()->isEmpty() ? 0 : 1;
}
BENCHMARK(BM_ClickToPainted)
    ->ArgNames({"lines", "length"})
    ->Args({1, 50})
    ->Args({100'000, 50})
    ->Args({1, 8 << 10})
    ->Args({800, 8 << 10})
    ->Args({1, 64 << 10})
    ->Args({1, 256 << 10})
    ->Args({1, 1 << 20})
    ->Args({1, 5 << 20})
    ->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State& state)
{
    const int entries = int(state.range(0));
    ProgramFolder folder;
    folder.catalogue(entries);
    folder.document("doc.vl", 100, kLineLength);
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        auto window = folder.start(dialogs);
        benchmark::DoNotOptimize(window->memo()->document()->blockCount());
    }
    state.counters["nodes"] = 26 * (entries + 1);
}
BENCHMARK(BM_StartUp)->Arg(250)->Arg(500)->Arg(1'000)->Arg(2'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
