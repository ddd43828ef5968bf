// The platform layer at catalogue scale: loading and reading an INI file,
// writing one key into it, and converting whole documents to and from
// Windows-1252. The argument is the number of entries per heading (26 headings).

#include "platform/cp1252.h"
#include "platform/ini_file.h"
#include "platform/locale_compare.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

QByteArray Catalogue(int entriesPerHeading)
{
    QByteArray text = "[Config]\r\nWidth=200\r\n";
    for (char section = 'A'; section <= 'Z'; ++section) {
        text += QByteArray("[") + section + "]\r\nRoot=Heading " + section + "\r\n";
        for (int n = 0; n < entriesPerHeading; ++n) {
            const QByteArray number = QByteArray::number(n);
            text += number + "b=Entry " + number + "\r\n";
            text += number + "d=doc" + number + ".vl\r\n";
            text += number + "p=\r\n";
        }
    }
    return text;
}

struct Fixture {
    explicit Fixture(int entries) : path(dir.filePath("content.txt"))
    {
        QFile file(path);
        const QByteArray bytes = Catalogue(entries);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the catalogue");
        size = bytes.size();
    }
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
};

// One load, then every key the tree readers ask for.
void BM_IniLoadAndReadAll(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    Fixture fixture(entries);
    for (auto _ : state) {
        const zh::IniFile ini = zh::IniFile::load(fixture.path, zh::kCatalogueReadLimit);
        benchmark::DoNotOptimize(ini.readInteger("Config", "Width", 150));
        for (char c = 'A'; c <= 'Z'; ++c) {
            const QByteArray section(1, c);
            benchmark::DoNotOptimize(ini.readString(section, "Root", "*"));
            for (int n = 0; n <= entries; ++n) {
                const QByteArray number = QByteArray::number(n);
                if (ini.readString(section, number + "b").isEmpty())
                    break;
                benchmark::DoNotOptimize(ini.readString(section, number + "d"));
                benchmark::DoNotOptimize(ini.readString(section, number + "p"));
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * fixture.size);
    state.SetComplexityN(entries);
}
BENCHMARK(BM_IniLoadAndReadAll)
    ->RangeMultiplier(4)
    ->Range(125, 2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Load, replace one key, save atomically (fsync included).
void BM_IniWriteOneKey(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    Fixture fixture(entries);
    int round = 0;
    for (auto _ : state) {
        zh::IniFile ini = zh::IniFile::load(fixture.path, zh::kCatalogueReadLimit);
        ini.writeString("M", "7b", QByteArray::number(++round));
        ini.save();
    }
    state.SetBytesProcessed(state.iterations() * fixture.size);
    state.SetComplexityN(entries);
}
BENCHMARK(BM_IniWriteOneKey)
    ->RangeMultiplier(4)
    ->Range(125, 2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

QByteArray AllBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    return bytes;
}

void BM_DecodeCp1252(benchmark::State& state)
{
    const QByteArray bytes = AllBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(zh::DecodeCp1252(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeCp1252)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

void BM_EncodeCp1252(benchmark::State& state)
{
    const QString text = zh::DecodeCp1252(AllBytes(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zh::EncodeCp1252(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeCp1252)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

// Sorting one heading's captions, as the tree readers do.
void BM_SortCaptions(benchmark::State& state)
{
    std::vector<QByteArray> captions;
    for (int n = 0; n < state.range(0); ++n)
        captions.push_back("Eintrag " + QByteArray::number((n * 7919) % 100000));
    for (auto _ : state) {
        std::vector<QByteArray> sorted = captions;
        std::sort(sorted.begin(), sorted.end(), [](const QByteArray& a, const QByteArray& b) {
            return zh::CompareCaptions(QByteArrayView(a), QByteArrayView(b)) < 0;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortCaptions)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
