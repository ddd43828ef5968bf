// Reading the catalogue and writing one key into it, for 26 headings of a
// growing number of entries: both should grow linearly with the file.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_edits.h"
#include "catalogue_as_read.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Captions in no particular order, so that sorting has work to do.
QByteArray Caption(int heading, int entry)
{
    // The products wrap modulo 2^32, which unsigned arithmetic allows, so the captions are
    // scattered but the same in every run. For heading 0, entry 1 gives 2654435761 % 100000 =
    // 35761 and entry 2 wraps to 4226: a later entry sorts before an earlier one.
    const unsigned mixed = unsigned(entry) * 2654435761u ^ unsigned(heading) * 40503u;
    // The entry number at the end keeps captions within a heading distinct even when two mixed
    // numbers coincide.
    return "Eintrag " + QByteArray::number(mixed % 100000u) + ' ' + QByteArray::number(entry);
}

QString CatalogueWith(int entriesPerHeading)
{
    // Both statics live until the process ends: the folder must outlast the paths kept in the map.
    // A benchmark function can be entered several times while its iteration count is settled, and
    // this way each size is written once.
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(entriesPerHeading); it != made.end())
        return it->second;

    QByteArray text = "[Config]\r\nWidth=200\r\n";
    for (int h = 0; h < 26; ++h) {
        text += '[' + QByteArray(1, char('A' + h)) + "]\r\nRoot=" + Caption(h, 0) + "\r\n";
        for (int n = 0; n < entriesPerHeading; ++n) {
            const QByteArray number = QByteArray::number(n);
            text += number + "b=" + Caption(h, n) + "\r\n";
            text += number + "d=dokument" + number + ".vl\r\n";
            if (n % 10 == 0)
                text += number + "p=C:\\Daten\\" + number + "\r\n";
        }
    }
    const QString path = dir.filePath(QStringLiteral("content%1.txt").arg(entriesPerHeading));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the catalogue");
    made.emplace(entriesPerHeading, path);
    return path;
}

void BM_ReadCatalogue(benchmark::State& state)
{
    const QString path = CatalogueWith(int(state.range(0)));
    for (auto _ : state) {
        const zh::Catalogue catalogue = zh::ReadCatalogue(path);
        benchmark::DoNotOptimize(catalogue.headings.data());
    }
    state.SetComplexityN(state.range(0) * 26);
}

void BM_SaveOneEntry(benchmark::State& state)
{
    const QString path = CatalogueWith(int(state.range(0)));
    // Each save is checked against the record last seen, so this has to be what the file holds
    // now. Entry 7 exists at every size measured.
    zh::RecordAsRead read = zh::test::RecordNow(path, 'M', 7);
    for (auto _ : state) {
        zh::SaveEntryIfUnchanged(path, 'M', 7, read, "geändert", "neu.vl");
        // The next round must expect what this one has just written.
        read = {"geändert", "neu.vl"};
    }
    // N is the number of entries in the whole file: 500 under each heading make 13 000.
    state.SetComplexityN(state.range(0) * 26);
}

}  // namespace

BENCHMARK(BM_ReadCatalogue)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveOneEntry)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
