// What a save and a catalogue change pay for working safely beside other
// writers, set beside the plain way of before:
//   a document save: WriteFileAtomically alone, against ReplaceIfUnchanged
//     (folder lock, reading and hashing the file, then the same write), without
//     and with the backup of what the save replaces;
//   a catalogue change: load, change and save alone, against SaveEntry and
//     AddEntry, which do the same under the folder lock;
//   and the locks by themselves.
// The files lie in a temporary folder on the usual disk; every write is
// flushed to it, as the program's are.

#include "catalogue/catalogue_edits.h"
#include "catalogue/catalogue_keys.h"
#include "catalogue_as_read.h"
#include "documents/checked_replace.h"
#include "documents/edit_lock.h"
#include "platform/atomic_file.h"
#include "platform/exclusive_lock.h"
#include "platform/ini_file.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A document of `bytes` Base64-like lines.
QByteArray DocumentBytes(qint64 bytes)
{
    QByteArray line(63, 'A');
    line += '\n';
    QByteArray text;
    while (text.size() < bytes)
        text += line;
    text.truncate(bytes);
    return text;
}

// A catalogue of 26 headings of `entries` entries each.
QString CatalogueWith(int entries)
{
    const QString path = Folder().filePath(QStringLiteral("content%1.txt").arg(entries));
    QByteArray text = "[Config]\r\nWidth=200\r\n";
    for (int h = 0; h < 26; ++h) {
        text +=
            '[' + QByteArray(1, char('A' + h)) + "]\r\nRoot=Ueberschrift " + QByteArray::number(h) + "\r\n";
        for (int n = 0; n < entries; ++n) {
            const QByteArray number = QByteArray::number(n);
            text += number + "b=Eintrag " + number + "\r\n" + number + "d=dokument" + number + ".vl\r\n";
        }
    }
    zh::WriteFileAtomically(path, text);
    return path;
}

void BM_SavePlain(benchmark::State& state)
{
    const QString path = Folder().filePath(QStringLiteral("plain.vl"));
    const QByteArray bytes = DocumentBytes(state.range(0));
    zh::WriteFileAtomically(path, bytes);
    for (auto _ : state)
        zh::WriteFileAtomically(path, bytes);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// `kept` backups: 0 measures the check and the lock alone, 3 (the default) adds
// the backup of what each save replaces.
void BM_SaveChecked(benchmark::State& state, int kept)
{
    const QString path = Folder().filePath(QStringLiteral("checked.vl"));
    const QByteArray bytes = DocumentBytes(state.range(0));
    zh::WriteFileAtomically(path, bytes);
    zh::DocumentStamp seen = *zh::CurrentStamp(path);
    for (auto _ : state) {
        const zh::ReplaceResult result =
            zh::ReplaceIfUnchanged(path, seen, bytes, zh::BackupPolicy{kept, {}});
        if (result.outcome != zh::ReplaceOutcome::Replaced)
            state.SkipWithError("refused");
        seen = result.written;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The check alone, as the window makes it when it is activated.
void BM_CurrentStamp(benchmark::State& state)
{
    const QString path = Folder().filePath(QStringLiteral("stamped.vl"));
    zh::WriteFileAtomically(path, DocumentBytes(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zh::CurrentStamp(path));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Today's catalogue change without the lock: load, change one entry, save.
void BM_CatalogueChangePlain(benchmark::State& state)
{
    const QString path = CatalogueWith(int(state.range(0)));
    for (auto _ : state) {
        zh::IniFile ini = zh::IniFile::load(path, zh::kCatalogueReadLimit);
        ini.writeString("M", zh::catalogue::EntryKey(0, zh::catalogue::kCaptionKey), "Geaendert");
        ini.save();
    }
}

void BM_CatalogueChangeLocked(benchmark::State& state)
{
    const QString path = CatalogueWith(int(state.range(0)));
    zh::RecordAsRead read = zh::test::RecordNow(path, 'M', 0);
    for (auto _ : state) {
        zh::SaveEntryIfUnchanged(path, 'M', 0, read, "Geaendert", "dokument0.vl");
        read = {"Geaendert", "dokument0.vl"};
    }
}

// A new entry, numbered under the lock; each round deletes it again, so the
// catalogue keeps its size (the deletion is a locked change too: half the time).
void BM_CatalogueAddAndDeleteLocked(benchmark::State& state)
{
    const QString path = CatalogueWith(int(state.range(0)));
    for (auto _ : state) {
        const std::optional<int> number = zh::test::AddEntryNow(path, 'M', "Neu", "neu.vl");
        zh::DeleteEntryIfUnchanged(path, 'M', *number, {"Neu", "neu.vl"});
    }
}

void BM_FolderLockOnly(benchmark::State& state)
{
    const QString lockFile = zh::FolderLockPath(Folder().filePath(QStringLiteral("x")));
    for (auto _ : state)
        const zh::ExclusiveLock lock(lockFile, zh::kShortLockWait);
}

void BM_EditLockTakeAndRelease(benchmark::State& state)
{
    const QString document = Folder().filePath(QStringLiteral("bearbeitet.vl"));
    for (auto _ : state) {
        auto lock = zh::AcquireEditLock(document, false);
        benchmark::DoNotOptimize(lock.index());
    }
}

}  // namespace

BENCHMARK(BM_SavePlain)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveChecked, no_backup, 0)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveChecked, three_backups, 3)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurrentStamp)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogueChangePlain)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogueChangeLocked)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogueAddAndDeleteLocked)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderLockOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditLockTakeAndRelease)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
