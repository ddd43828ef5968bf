// --version and --help of the program: answered before any window or display
// exists, and only for a single argument that is not an existing file.

#include "app/early_answer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zh;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
};

// A platform plugin that does not exist: making the application object fails,
// so an answer proves it came before any window.
ProgramRun RunWithoutDisplay(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("kein-bildschirm"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(ZH_PROGRAM_PATH), arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

}  // namespace

class EarlyAnswerTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void programAnswersWithoutDisplay();
};

void EarlyAnswerTest::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("answerStart");  // empty: the program starts as usual
    QTest::newRow("version") << QStringList{"--version"} << "zettelhort " ZH_VERSION "\n";
    QTest::newRow("help") << QStringList{"--help"} << "Aufruf: zettelhort [DOKUMENT]\n";
    QTest::newRow("short version") << QStringList{"-V"} << "zettelhort " ZH_VERSION "\n";
    QTest::newRow("short help") << QStringList{"-h"} << "Aufruf: zettelhort [DOKUMENT]\n";
    QTest::newRow("other option") << QStringList{"-v"} << "";
    QTest::newRow("no argument") << QStringList{} << "";
    QTest::newRow("two arguments") << QStringList{"--version", "--help"} << "";
    QTest::newRow("document") << QStringList{"bank.vl"} << "";
    // Existing files and folders of these names: programAnswersWithoutDisplay.
}

void EarlyAnswerTest::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, answerStart);
    const std::optional<QString> answer = EarlyAnswer(arguments);
    QCOMPARE(answer.has_value(), !answerStart.isEmpty());
    if (answer)
        QVERIFY2(answer->startsWith(answerStart), qPrintable(*answer));
}

void EarlyAnswerTest::programAnswersWithoutDisplay()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ProgramRun version = RunWithoutDisplay({QStringLiteral("--version")}, folder.path());
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.startsWith("zettelhort " ZH_VERSION "\n"), version.out.constData());

    // A folder named like the option is no document: still the answer.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("--help")));
    const ProgramRun help = RunWithoutDisplay({QStringLiteral("--help")}, folder.path());
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains("--version"), help.out.constData());

    // A document named like the option is shown: the program goes on to its window.
    QFile document(folder.filePath(QStringLiteral("--version")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.close();
    // The same for the short form.
    QVERIFY(QFile(folder.filePath(QStringLiteral("-V"))).open(QIODevice::WriteOnly));
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-V")}) {
        const ProgramRun shown = RunWithoutDisplay({option}, folder.path());
        QVERIFY(shown.exitCode != 0);
        QVERIFY2(!shown.out.contains(ZH_VERSION), shown.out.constData());
    }
}

QTEST_GUILESS_MAIN(EarlyAnswerTest)
#include "tst_early_answer.moc"
