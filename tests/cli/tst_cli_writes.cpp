// zettelhort-cli processes that write at the same time, and the temporary
// files that writers which were killed leave behind.
//
// Linux only beyond the CMake list's UNIX: a writer waiting for its input is
// recognised by /proc/<pid>/syscall.

#include "cli_home.h"

#include "platform/temp_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// Starts zettelhort-cli in `home` as the author, without waiting for it.
std::unique_ptr<QProcess> StartAsAuthor(const CliHome& home, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(ZH_CLI_PATH));
    process->setArguments(
        QStringList{QStringLiteral("--program-dir"), home.path(), QStringLiteral("--password-stdin")} +
        arguments);
    process->setWorkingDirectory(home.path());
    process->start();
    return process;
}

CliRun Finish(QProcess& process, const QByteArray& input)
{
    process.write(input);
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Whether the process waits in a read of its standard input.
bool WaitsForInput(qint64 pid)
{
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    return syscall.open(QIODevice::ReadOnly) && syscall.readAll().startsWith("0 0x0 ");
}

}  // namespace

class CliWritesTest : public QObject {
    Q_OBJECT

private slots:
    void twoImportsToOneNameHaveOneWinner();
    void startRemovesTempFilesOfEndedWriters();
    void entriesAddedAtOnceGetNumbersOfTheirOwn();
    void writeNeverReplacesAVersionWrittenWhileItReads();
};

// Both start at once; the name is free when each looks. Only one may write
// the document; the other is told and keeps its plain file.
void CliWritesTest::twoImportsToOneNameHaveOneWinner()
{
    constexpr int kRounds = 25;
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    const QByteArray texts[2] = {"erster Text\n", "zweiter Text\n"};
    const QString sources[2] = {QStringLiteral("eins.txt"), QStringLiteral("zwei.txt")};
    const QByteArray input = PasswordOf(2) + '\n';

    for (int round = 0; round < kRounds; ++round) {
        const QString name = QStringLiteral("konto%1").arg(round);
        std::unique_ptr<QProcess> processes[2];
        for (int i = 0; i < 2; ++i) {
            home.writeFile(sources[i], texts[i]);
            processes[i] =
                StartAsAuthor(home, {QStringLiteral("import"), sources[i], name, QStringLiteral("--delete")});
        }
        const CliRun runs[2] = {Finish(*processes[0], input), Finish(*processes[1], input)};

        const int winners = int(runs[0].exitCode == 0) + int(runs[1].exitCode == 0);
        QCOMPARE(winners, 1);
        const int winner = runs[0].exitCode == 0 ? 0 : 1;
        const int loser = 1 - winner;
        QCOMPARE(runs[loser].exitCode, 1);
        QVERIFY2(
            runs[loser].err.contains(QFile::encodeName(QDir::toNativeSeparators(home.path(name + ".vl"))) +
                                     " existiert schon"),
            runs[loser].err.constData());
        QVERIFY(!QFile::exists(home.path(sources[winner])));
        QCOMPARE(home.readFile(sources[loser]), texts[loser]);
        QCOMPARE(home.readDocument(name + QStringLiteral(".vl")),
                 (zh::DocumentText{{texts[winner].chopped(1).toStdString()}, true}));
    }
    QCOMPARE(QDir(home.path()).entryList({QStringLiteral(".zhtmp*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

void CliWritesTest::startRemovesTempFilesOfEndedWriters()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("daten")));
    home.writeFile(QStringLiteral("zettelhort.ini"), "[System]\r\nData=*daten\r\n");

    // Above the kernel's largest process id: a writer that certainly ended.
    const QString ended = QFile::decodeName(zh::TempFileName(zh::ThisHost(), 0x7ffffff0));
    const QString running = QFile::decodeName(zh::TempFileName(zh::ThisHost(), ::getpid()));
    for (const QString& folder : {QString(), QStringLiteral("daten/")}) {
        home.writeFile(folder + ended, "halb");
        home.writeFile(folder + running, "wird geschrieben");
    }

    QCOMPARE(home.runAs(1, {QStringLiteral("tree")}).exitCode, 0);
    for (const QString& folder : {QString(), QStringLiteral("daten/")}) {
        QVERIFY(!QFile::exists(home.path(folder + ended)));
        QVERIFY(QFile::exists(home.path(folder + running)));
    }
}

void CliWritesTest::entriesAddedAtOnceGetNumbersOfTheirOwn()
{
    constexpr int kRounds = 15;
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    home.writeFile(QStringLiteral("content.txt"), "[A]\r\nRoot=Konten\r\n");
    const QByteArray input = PasswordOf(2) + '\n';
    QSet<QByteArray> numbers;
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<QProcess> processes[2];
        for (int i = 0; i < 2; ++i)
            processes[i] = StartAsAuthor(home,
                                         {QStringLiteral("entry"), QStringLiteral("add"), QStringLiteral("A"),
                                          QStringLiteral("Konto %1-%2").arg(round).arg(i),
                                          QStringLiteral("k%1-%2.vl").arg(round).arg(i)});
        for (auto& process : processes) {
            const CliRun run = Finish(*process, input);
            QVERIFY2(run.exitCode == 0, run.err.constData());
            numbers.insert(run.out.trimmed());
        }
    }
    // Every number printed once, and each names the entry its process added.
    QCOMPARE(numbers.size(), 2 * kRounds);
    const QByteArray catalogue = home.readFile(QStringLiteral("content.txt"));
    for (int n = 0; n < 2 * kRounds; ++n)
        QVERIFY(numbers.contains(QByteArray::number(n)) &&
                catalogue.contains(QByteArray::number(n) + "b=Konto "));
}

// The text comes from a pipe, as slowly as its writer sends it; a version
// saved meanwhile (here by another write) is never
// replaced, and the pipe's text is not written.
void CliWritesTest::writeNeverReplacesAVersionWrittenWhileItReads()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    home.writeDocument(QStringLiteral("giro.vl"), zh::DocumentText{{"alt"}, true});
    std::unique_ptr<QProcess> slow =
        StartAsAuthor(home, {QStringLiteral("write"), QStringLiteral("-"), QStringLiteral("giro")});
    QVERIFY(slow->waitForStarted());
    slow->write(PasswordOf(2) + "\nerste Zeile\n");
    QTRY_VERIFY_WITH_TIMEOUT(WaitsForInput(slow->processId()), 20000);

    home.writeFile(QStringLiteral("zwischendurch.txt"), "zwischendurch\n");
    const CliRun meanwhile =
        home.runAs(2, {QStringLiteral("write"), QStringLiteral("zwischendurch.txt"), QStringLiteral("giro")});
    QCOMPARE(meanwhile.exitCode, 0);

    const CliRun late = Finish(*slow, "zweite Zeile\n");
    QCOMPARE(late.exitCode, 1);
    QVERIFY2(late.err.contains("wurde inzwischen anderswo geändert oder gelöscht; nichts wurde geschrieben."),
             late.err.constData());
    QCOMPARE(home.readDocument(QStringLiteral("giro.vl")), (zh::DocumentText{{"zwischendurch"}, true}));
}

QTEST_GUILESS_MAIN(CliWritesTest)
#include "tst_cli_writes.moc"
