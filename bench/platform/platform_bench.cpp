// The platform layer at catalogue scale: loading and reading an INI file,
// writing one key into it, and converting whole documents to and from
// Windows-1252. The argument is the number of entries per heading (26 headings).

#include "platform/cp1252.h"
#include "platform/file_search.h"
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

// The wildcard match as it was before runs of wildcards were condensed: the
// reference for BM_WildcardManyQuestions (case counts, as on Linux).
namespace former {

enum class Kind {
    Literal,
    Star,
    Question,
    StarBeforeDot,
    Dot
};

struct Token {
    Kind kind;
    QChar c;
};

// The pattern as the Windows file search reads it: "?" may match nothing
// before a dot or at the end; "*" before "." stops at the last dot; "." before
// a wildcard or at the end also matches the end of the name.
std::vector<Token> Tokens(QStringView pattern)
{
    std::vector<Token> tokens;
    tokens.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (c == u'?')
            tokens.push_back({Kind::Question, c});
        else if (c == u'*')
            tokens.push_back({next == u'.' ? Kind::StarBeforeDot : Kind::Star, c});
        else if (c == u'.' && (next.isNull() || next == u'?' || next == u'*'))
            tokens.push_back({Kind::Dot, c});
        else
            tokens.push_back({Kind::Literal, c});
    }
    return tokens;
}

bool WildcardMatches(QStringView pattern, QStringView name)
{
    // The literal characters the pattern begins with each match one character
    // of the name, in place: most names fail there, before any table is made.
    for (qsizetype i = 0;
         i < pattern.size() && pattern[i] != u'*' && pattern[i] != u'?' && pattern[i] != u'.'; ++i) {
        if (i >= name.size() || !(name[i] == pattern[i]))
            return false;
    }
    const std::vector<Token> tokens = Tokens(pattern);
    const auto t = static_cast<qsizetype>(tokens.size());
    const qsizetype n = name.size();
    const qsizetype lastDot = name.lastIndexOf(u'.');

    // match[i * (n + 1) + j]: tokens from i match the name from j. Filled from
    // the end, so the work is bounded by pattern length times name length.
    std::vector<char> match(static_cast<std::size_t>((t + 1) * (n + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> char& { return match[std::size_t(i * (n + 1) + j)]; };
    at(t, n) = 1;
    for (qsizetype i = t - 1; i >= 0; --i) {
        const Token& token = tokens[std::size_t(i)];
        for (qsizetype j = n; j >= 0; --j) {
            const bool more = j < n;
            bool result = false;
            switch (token.kind) {
            case Kind::Literal: result = more && (name[j] == token.c) && at(i + 1, j + 1); break;
            case Kind::Star: result = at(i + 1, j) || (more && at(i, j + 1)); break;
            case Kind::StarBeforeDot: result = at(i + 1, j) || (more && j != lastDot && at(i, j + 1)); break;
            case Kind::Question:
                if (more && name[j] != u'.') {
                    result = at(i + 1, j + 1);
                } else {
                    qsizetype k = i;
                    while (k < t && tokens[std::size_t(k)].kind == Kind::Question)
                        ++k;
                    result = at(k, j);
                }
                break;
            case Kind::Dot: result = more ? name[j] == u'.' && at(i + 1, j + 1) : at(i + 1, j); break;
            }
            at(i, j) = result;
        }
    }
    return at(0, 0);
}

}  // namespace former

// A hand-written pattern entry of 2 000 "?" over 1 000 document names, as the
// tree, the search and every click list it; the former match beside today's.
template <bool (*Match)(QStringView, QStringView)>
void BM_WildcardManyQuestions(benchmark::State& state)
{
    const QString pattern(2000, u'?');
    std::vector<QString> names;
    for (int n = 0; n < 1000; ++n)
        names.push_back(QStringLiteral("karte%1.vl").arg(n));
    for (auto _ : state) {
        int matched = 0;
        for (const QString& name : names)
            matched += Match(pattern, name) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_WildcardManyQuestions<former::WildcardMatches>)
    ->Name("BM_WildcardManyQuestions/former")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardManyQuestions<zh::WildcardMatches>)
    ->Name("BM_WildcardManyQuestions/now")
    ->Unit(benchmark::kMillisecond);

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
