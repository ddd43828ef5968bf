// Writers in several processes at once, as on a shared folder: saves of one
// document are each either applied or refused, never lost, and entries added
// to one catalogue at the same time all land, under numbers of their own.

#include "catalogue/catalogue.h"
#include "test_files.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

// Starts one writer per tag, releases them together and returns what each printed.
std::vector<QByteArray> RunTogether(const QString& mode, const QString& path, int count,
                                    const QStringList& tags)
{
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& tag : tags) {
        auto writer = std::make_unique<QProcess>();
        writer->setProgram(QStringLiteral(ZH_CONCURRENT_WRITER));
        writer->setArguments({mode, path, QString::number(count), tag});
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start();
        if (!writer->waitForStarted())
            qFatal("writer did not start");
        writers.push_back(std::move(writer));
    }
    // Written out here: a QProcess writes its buffer only while it is waited on.
    for (auto& writer : writers) {
        writer->write("\n");
        writer->waitForBytesWritten();
    }
    for (auto& writer : writers)
        writer->closeWriteChannel();
    std::vector<QByteArray> outputs;
    for (auto& writer : writers) {
        if (!writer->waitForFinished(120000) || writer->exitStatus() != QProcess::NormalExit ||
            writer->exitCode() != 0)
            qFatal("writer failed");
        outputs.push_back(writer->readAllStandardOutput());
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
