// zettelhort-cli processes that write at the same time, and the temporary
// files that writers which were killed leave behind.

#include "cli_home.h"

#include "platform/temp_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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
    run.err = process.readAllStandardError();
    return run;
}

}  // namespace

class CliWritesTest : public QObject {
    Q_OBJECT

private slots:
    void twoImportsToOneNameHaveOneWinner();
    void startRemovesTempFilesOfEndedWriters();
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

QTEST_GUILESS_MAIN(CliWritesTest)
#include "tst_cli_writes.moc"
