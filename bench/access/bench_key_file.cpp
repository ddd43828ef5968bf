// The login's cost for each key-file format: reading the file and finding
// the role of a typed password, with the peak memory it takes. The protected
// format at its default cost is what every login pays once and what anyone
// guessing passwords pays for each guess on one core (BM_DerivationPerGuess).
// Run a case alone (--benchmark_filter) for its own peak.

#include "access/key_file.h"
#include "access/protected_key_file.h"
#include "access/unlock.h"
#include "peak_memory.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace zh;

Tpass Passwords()
{
    Tpass pass;
    pass.Passwords = {"lesen-passwort", "autor-passwort", "admin-passwort"};
    return pass;
}

// The author logs in: read, then two slots compared or opened.
void LogIn(benchmark::State& state, const QString& path)
{
    const bench::PeakMemory peak;
    for (auto _ : state) {
        const std::optional<KeyFileContents> stored = ReadKeyFile(path);
        const Unlocked unlocked = UnlockKeyFile(*stored, "autor-passwort", path);
        if (unlocked.role != AccessRole::Author)
            state.SkipWithError("wrong role");
    }
    peak.report(state);
}

void BM_LoginPlain(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zettelhort.ovl"));
    WriteKeyFile(path, Passwords(), {}, true);
    LogIn(state, path);
}
BENCHMARK(BM_LoginPlain)->Unit(benchmark::kMicrosecond);

// Arguments: passes, memory in KiB (the default, and the least for comparison).
void BM_LoginProtected(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zettelhort.ovl"));
    const KeyDerivationCost cost{std::uint32_t(state.range(0)), std::uint32_t(state.range(1))};
    WriteProtectedKeyFile(path, SealKeySequence(NewKeySequence(), Passwords(), std::nullopt, path, cost));
    LogIn(state, path);
}
BENCHMARK(BM_LoginProtected)
    ->ArgNames({"passes", "KiB"})
    ->Args({kDefaultKeyDerivationCost.passes, kDefaultKeyDerivationCost.memoryKiB})
    ->Args({kMinimumKeyDerivationCost.passes, kMinimumKeyDerivationCost.memoryKiB})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One key derivation at the default cost: what each guessed password costs.
void BM_DerivationPerGuess(benchmark::State& state)
{
    const ProtectedKeyFile file = NewProtectedKeyFile(kDefaultKeyDerivationCost);
    const QString path = QStringLiteral("zettelhort.ovl");
    const bench::PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(DeriveSlotKey("geraten", file, path).data());
    peak.report(state);
}
BENCHMARK(BM_DerivationPerGuess)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
