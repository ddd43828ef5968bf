// zettelhort-cli asking for passwords on a terminal (a pseudo-terminal here):
// nothing typed is echoed, and the terminal's echo is back on every way out.

#include "cli_home.h"

#include "access/key_file.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal: the test types on the master side, the program reads the
// slave side as its standard input.
class PseudoTerminal {
public:
    // Opens both sides in order: the master must be granted and unlocked before the slave can be
    // opened. A failure there returns early with slave_ still -1, which isValid() reports.
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    PseudoTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slaveName_ = QString::fromLocal8Bit(ptsname(master_));
        // The test keeps the slave side open itself, so that the terminal's settings and echoed
        // bytes can still be read after the program has ended.
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        // Without O_NONBLOCK shown() would block once everything was read.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }

    bool isValid() const { return slave_ >= 0; }
    const QString& slaveName() const { return slaveName_; }

    // The settings belong to the terminal and not to a descriptor, so a change the program makes
    // on its standard input is seen here.
    bool echoOn() const
    {
        termios settings{};
        tcgetattr(slave_, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }
    void type(const QByteArray& bytes) const
    {
        (void)!write(master_, bytes.constData(), size_t(bytes.size()));
    }
    // What the terminal showed: the echo of what was typed.
    QByteArray shown() const
    {
        QByteArray all;
        char buffer[256];
        // Ends when nothing is left to read (-1 on the non-blocking master). What was read is
        // gone, so a second call returns only later output.
        for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;)
            all.append(buffer, got);
        return all;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
};

// Waits until standard error holds `count` prompts (texts ending in ": ").
bool WaitForPrompts(QProcess& process, QByteArray& err, int count)
{
    QDeadlineTimer deadline(30000);
    // err grows over all calls for a process, so count is the total since its start, not the
    // number of new prompts. Any other ": " in a message would count too.
    while (err.count(": ") < count) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        // This wakes early only for the current read channel, standard output by default; prompts
        // on standard error are picked up once the 100 ms are over.
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    return true;
}

bool WaitForEcho(const PseudoTerminal& terminal, bool on)
{
    QDeadlineTimer deadline(30000);
    while (terminal.echoOn() != on) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// True once the process shows as stopped. Where its process group has no job
// control (an orphaned group, as under some CI runners) the kernel discards a
// stop signal, and this stays false.
bool WaitUntilStopped(qint64 pid)
{
    // Shorter than the other deadlines, because a false result skips the test instead of failing
    // it.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            // The line reads like "4711 (zettelhort-cli) T 1 ...". The name may itself contain ")
            // ", so the last one is searched for; the state letter follows two characters on, T
            // for stopped.
            const qsizetype afterName = line.lastIndexOf(") ");
            if (afterName >= 0 && line.mid(afterName + 2, 1) == "T")
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

void StartCli(QProcess& process, const CliHome& home, const PseudoTerminal& terminal,
              const QStringList& arguments)
{
    process.setProgram(QStringLiteral(ZH_CLI_PATH));
    process.setArguments(QStringList{QStringLiteral("--program-dir"), home.path()} + arguments);
    // Only standard input is the terminal; standard output and standard error stay pipes that the
    // test reads.
    process.setStandardInputFile(terminal.slaveName());
    process.start();
    // The tests send signals to processId(), which is 0 until the process has started.
    process.waitForStarted();
}

}  // namespace

class CliTerminalTest : public QObject {
    Q_OBJECT

private slots:
    void loginLeavesTheTerminalAsItWas_data();
    void loginLeavesTheTerminalAsItWas();
    void stopAndContinueWhileAsking();
    void initAsksEachPasswordTwice();
    void noTerminalWithoutPasswordStdin();
    void unprotectAsksForConfirmation_data();
    void unprotectAsksForConfirmation();
};

void CliTerminalTest::loginLeavesTheTerminalAsItWas_data()
{
    QTest::addColumn<QByteArray>("typed");  // empty: a signal ends the program
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");  // -1: ended by the signal

    QTest::newRow("password typed") << PasswordOf(1) + '\n' << 0 << 0;
    QTest::newRow("wrong password") << QByteArray("falsch\n") << 0 << 3;
    // Ctrl+D on an empty line makes the read return 0 bytes, the end of input.
    QTest::newRow("input ended (Ctrl+D)") << QByteArray("\x04") << 0 << 1;
    // Signals are sent with kill() because the terminal isn't the program's controlling terminal,
    // so a typed Ctrl+C would not raise one.
    QTest::newRow("Ctrl+C") << QByteArray() << int(SIGINT) << -1;
    QTest::newRow("terminated") << QByteArray() << int(SIGTERM) << -1;
    QTest::newRow("hang-up") << QByteArray() << int(SIGHUP) << -1;
}

void CliTerminalTest::loginLeavesTheTerminalAsItWas()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, signal);
    QFETCH(int, exitCode);

    CliHome home;
    QVERIFY(home.isValid() && home.init());
    home.writeDocument(QStringLiteral("giro.vl"), {{"Konto"}, true});
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    // Echo has to be on before, or the same check at the end would prove nothing.
    QVERIFY(terminal.echoOn());

    QProcess process;
    StartCli(process, home, terminal, {QStringLiteral("show"), QStringLiteral("giro")});
    QByteArray err;
    QVERIFY(WaitForPrompts(process, err, 1));
    QVERIFY(err.contains("Passwort: "));
    // Checked at once without waiting: the program must turn the echo off before it prints the
    // prompt, or fast typing would show.
    QVERIFY(!terminal.echoOn());

    if (signal != 0)
        ::kill(pid_t(process.processId()), signal);
    else
        terminal.type(typed);
    QVERIFY(process.waitForFinished(30000));

    QVERIFY(terminal.echoOn());
    if (exitCode < 0) {
        // Qt reports a process ended by a signal as CrashExit. A program that caught the signal,
        // restored the echo and then left with an ordinary exit code would fail here.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
    }
    if (exitCode == 0)
        QCOMPARE(process.readAllStandardOutput(), QByteArray("Konto\n"));
    // Four bytes are enough to find an echo, "fals" for "falsch\n"; the line break is left out
    // because a terminal normally shows it as \r\n.
    if (!typed.isEmpty())
        QVERIFY2(!terminal.shown().contains(typed.left(4)), "the password was echoed");
}

void CliTerminalTest::stopAndContinueWhileAsking()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    home.writeDocument(QStringLiteral("giro.vl"), {{"Konto"}, true});
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());

    QProcess process;
    StartCli(process, home, terminal, {QStringLiteral("show"), QStringLiteral("giro")});
    QByteArray err;
    QVERIFY(WaitForPrompts(process, err, 1));

    // Stopped (Ctrl+Z), the terminal echoes again for the shell; continued,
    // the program asks on without echo.
    ::kill(pid_t(process.processId()), SIGTSTP);
    if (!WaitUntilStopped(process.processId()))
        QSKIP("No job control here: the stop signal was discarded.");
    QVERIFY(WaitForEcho(terminal, true));
    ::kill(pid_t(process.processId()), SIGCONT);
    // Typing before the echo is off again would show the password.
    QVERIFY(WaitForEcho(terminal, false));

    terminal.type(PasswordOf(1) + '\n');
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("Konto\n"));
    QVERIFY(terminal.echoOn());
}

void CliTerminalTest::initAsksEachPasswordTwice()
{
    CliHome home;
    QVERIFY(home.isValid());
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());

    QProcess process;
    StartCli(process, home, terminal, {QStringLiteral("init")});
    QByteArray err;
    // Read, read again; author, a different repetition, then both again; admin twice.
    const QList<QByteArray> lines{"eins", "eins", "zwei", "zwie", "zwei", "zwei", "drei", "drei"};
    // Each line is typed only after its own prompt, the third after three prompts. The mismatch of
    // zwei and zwie costs two more, hence eight lines for three passwords.
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(WaitForPrompts(process, err, i + 1), err.constData());
        terminal.type(lines[i] + '\n');
    }
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(err.contains("verschieden"));
    QVERIFY(!terminal.shown().contains("eins"));

    // Reading the key file directly shows that the author's second pair, zwei, was stored. Slot 1
    // holds the reading password, 2 the author's, 3 the administrator's.
    const auto contents = zh::ReadKeyFile(home.path(QStringLiteral("zettelhort.ovl")));
    QVERIFY(contents.has_value());
    QCOMPARE(contents->pass.slot(1), QByteArray("eins"));
    QCOMPARE(contents->pass.slot(2), QByteArray("zwei"));
    QCOMPARE(contents->pass.slot(3), QByteArray("drei"));
}

void CliTerminalTest::noTerminalWithoutPasswordStdin()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    // Standard input is a pipe: the program neither waits nor reads it as a password.
    const CliRun run =
        RunCli({QStringLiteral("--program-dir"), home.path(), QStringLiteral("tree")}, PasswordOf(1) + '\n');
    // The right password is there in the pipe, yet the program must refuse and name the option
    // that would let it read it.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("--password-stdin"), run.err.constData());
}

void CliTerminalTest::unprotectAsksForConfirmation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("ja") << QByteArray("ja") << 0;
    // An empty answer counts as no, as the capital N in the question says.
    QTest::newRow("nothing") << QByteArray() << 1;
    QTest::newRow("nein") << QByteArray("n") << 1;
}

void CliTerminalTest::unprotectAsksForConfirmation()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    CliHome home;
    QFile fixture(QStringLiteral(ZH_KEY_FILE_DATA "/protected.ovl"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray sealed = fixture.readAll();
    home.writeFile(QStringLiteral("zettelhort.ovl"), sealed);
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());

    QProcess process;
    StartCli(process, home, terminal, {QStringLiteral("unprotect")});
    QByteArray err;
    // The administrator's password, the three new ones twice each, then the question.
    const QList<QByteArray> lines{"Admin 2!", "eins", "eins", "zwei", "zwei", "drei", "drei", answer};
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(WaitForPrompts(process, err, i + 1), err.constData());
        terminal.type(lines[i] + '\n');
    }
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY(err.contains("Fortfahren? [j/N]"));
    const auto contents = zh::ReadKeyFile(home.path(QStringLiteral("zettelhort.ovl")));
    if (exitCode != 0) {
        QCOMPARE(home.readFile(QStringLiteral("zettelhort.ovl")), sealed);
        return;
    }
    QCOMPARE(contents->format(), zh::KeyFileFormat::Plain);
    // The key sequence has to survive the change of format, since the documents are encrypted with
    // it.
    QCOMPARE(contents->keySequence, QByteArray("Schl\xfcssel-Probe\x01\xfe"));
    QCOMPARE(contents->pass.slot(3), QByteArray("drei"));
}

QTEST_GUILESS_MAIN(CliTerminalTest)
#include "tst_cli_terminal.moc"
