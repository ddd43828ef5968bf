// Writers in several processes at once, as on a shared folder: saves of one
// document are each either applied or refused, never lost, and entries added
// to one catalogue at the same time all land, under numbers of their own.

#include "catalogue/catalogue.h"
#include "test_files.h"
#include "writer_processes.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

// Runs one writer per tag on `path`; each must succeed.
std::vector<QByteArray> RunTogether(const QString& mode, const QString& path, int count,
                                    const QStringList& tags)
{
    std::vector<QStringList> arguments;
    for (const QString& tag : tags)
        arguments.push_back({mode, path, QString::number(count), tag});
    std::vector<QByteArray> outputs;
    for (const zh::test::WriterRun& run : zh::test::RunWriters(arguments)) {
        if (run.exitCode != 0)
            qFatal("writer failed: %s", run.errors.constData());
        outputs.push_back(run.output);
    }
    return outputs;
}

}  // namespace

class ConcurrentWritersTest : public QObject {
    Q_OBJECT

private slots:
    void savesOfOneDocumentAreNeverLost();
    void entriesAddedAtOnceGetNumbersOfTheirOwn();
};

// Each save appends its own line to what its writer read. A save that went
// over a version it had not read would drop that version's lines; so the
// file must end with exactly the applied lines, and none of the refused.
void ConcurrentWritersTest::savesOfOneDocumentAreNeverLost()
{
    constexpr int kRounds = 20;
    QTemporaryDir dir;
    const QString document = dir.filePath("giro.vl");
    WriteBytes(document, "Anfang\n");

    const std::vector<QByteArray> outputs = RunTogether("save", document, kRounds, {"eins", "zwei", "drei"});
    QSet<QByteArray> applied;
    int refused = 0;
    for (const QByteArray& output : outputs) {
        const QList<QByteArray> lines = output.trimmed().split('\n');
        QCOMPARE(lines.size(), kRounds);
        for (const QByteArray& line : lines) {
            if (line.startsWith("applied "))
                applied.insert(line.mid(8));
            else if (line.startsWith("refused "))
                ++refused;
            else
                QFAIL(line.constData());
        }
    }
    QList<QByteArray> written = ReadBytes(document).trimmed().split('\n');
    QCOMPARE(written.takeFirst(), QByteArray("Anfang"));
    QCOMPARE(written.size(), applied.size());
    QCOMPARE(QSet<QByteArray>(written.begin(), written.end()), applied);
    QCOMPARE(applied.size() + refused, 3 * kRounds);
    qInfo("%lld saves applied, %d refused as changed on disk", qlonglong(applied.size()), refused);
}

void ConcurrentWritersTest::entriesAddedAtOnceGetNumbersOfTheirOwn()
{
    constexpr int kEach = 100;
    QTemporaryDir dir;
    const QString catalogue = dir.filePath("content.txt");
    WriteBytes(catalogue, "[A]\r\nRoot=Karten\r\n");

    const std::vector<QByteArray> outputs = RunTogether("add", catalogue, kEach, {"links", "rechts"});
    QSet<QByteArray> numbers;
    for (const QByteArray& output : outputs)
        for (const QByteArray& number : output.trimmed().split('\n'))
            numbers.insert(number);
    QCOMPARE(numbers.size(), 2 * kEach);

    const zh::Catalogue read = zh::ReadCatalogue(catalogue);
    QVERIFY(read.unreadable.isEmpty());
    QCOMPARE(read.headings.size(), 1u);
    const std::vector<zh::CatalogueEntry>& entries = read.headings.front().entries;
    QCOMPARE(entries.size(), std::size_t(2 * kEach));
    QSet<int> distinct;
    QSet<QByteArray> captions;
    for (const zh::CatalogueEntry& entry : entries) {
        distinct.insert(entry.number);
        captions.insert(entry.caption);
        QCOMPARE(entry.file, entry.caption + ".vl");
    }
    QCOMPARE(distinct.size(), 2 * kEach);
    QCOMPARE(captions.size(), 2 * kEach);
}

QTEST_GUILESS_MAIN(ConcurrentWritersTest)
#include "tst_concurrent_writers.moc"
