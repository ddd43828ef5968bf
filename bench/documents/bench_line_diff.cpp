// The line diff of "Frühere Fassungen" on documents as large as the window
// shows (100 000 lines): one line changed, changes spread through the text
// up to and past the bound of Myers' search, and a text rewritten whole.

#include "documents/line_diff.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kLines = 100'000;

zh::DocumentText Numbered(std::size_t lines, std::size_t changeEvery, const char* mark)
{
    zh::DocumentText text;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line = "Zeile " + std::to_string(i) + " Konto 1234567890 PIN 4711";
        if (changeEvery > 0 && i % changeEvery == changeEvery / 2)
            line += mark;
        text.appendLine(line);
    }
    return text;
}

// Argument: every how-manieth line differs (0: only the middle one; 1: all).
void BM_DiffLines(benchmark::State& state)
{
    const auto every = std::size_t(state.range(0));
    const zh::DocumentText before = Numbered(kLines, 0, "");
    zh::DocumentText after = every == 0 ? Numbered(kLines, kLines, " neu") : Numbered(kLines, every, " neu");
    std::size_t changes = 0;
    bool shortest = true;
    for (auto _ : state) {
        const zh::LineDiff diff = zh::DiffLines(before, after);
        changes = diff.changes.size();
        shortest = diff.shortest;
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = double(changes);
    state.counters["shortest"] = shortest ? 1 : 0;
}
BENCHMARK(BM_DiffLines)->Arg(0)->Arg(400)->Arg(200)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
