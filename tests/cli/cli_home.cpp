/*
 * Starts zettelhort-cli as a child process and prepares and reads the files it works on. runAs
 * puts a password line before any further input and goes through run, which adds the folder
 * options and hands over to RunCli. The document methods take the key sequence from the key file,
 * so init must have succeeded before them. A program that does not start or end raises an
 * exception, while a non-zero exit code goes back to the caller.
 */
#include "cli_home.h"

#include "access/key_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <stdexcept>

CliRun RunCli(const QStringList& arguments, const QByteArray& input, const QString& workingDirectory)
{
    QProcess process;
    process.setProgram(QStringLiteral(ZH_CLI_PATH));
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start();
    if (!process.waitForStarted())
        throw std::runtime_error("zettelhort-cli does not start");
    process.write(input);
    // Ends the child's standard input once the data is written; a command that reads to the end of
    // its input would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("zettelhort-cli did not finish");
    }
    CliRun run;
    // A crash gives -1, so that it cannot pass for an exit code the program chose.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray PasswordOf(int role)
{
    switch (role) {
    case 1: return QByteArray("lesen-\xC3\xA4");      // lesen-ä
    case 2: return QByteArray("autor-\xE2\x82\xAC");  // autor-€
    default: return QByteArray("admin 3");
    }
}

QByteArray StoredPasswordOf(int role)
{
    switch (role) {
    case 1: return QByteArray("lesen-\xE4");
    case 2: return QByteArray("autor-\x80");
    default: return QByteArray("admin 3");
    }
}

CliHome::CliHome() = default;

QString CliHome::path(const QString& name) const
{
    return name.isEmpty() ? dir_.path() : dir_.filePath(name);
}

// The working directory is the program folder too, so a relative argument such as neu.txt names a
// file written with writeFile.
CliRun CliHome::run(const QStringList& arguments, const QByteArray& input) const
{
    return RunCli(
        QStringList{QStringLiteral("--program-dir"), dir_.path(), QStringLiteral("--password-stdin")} +
            arguments,
        input, dir_.path());
}

CliRun CliHome::runAs(int role, const QStringList& arguments, const QByteArray& moreInput) const
{
    return run(arguments, PasswordOf(role) + '\n' + moreInput);
}

bool CliHome::init() const
{
    const CliRun result =
        run({QStringLiteral("init")}, PasswordOf(1) + '\n' + PasswordOf(2) + '\n' + PasswordOf(3) + '\n');
    return result.exitCode == 0;
}

QByteArray CliHome::keySequence() const
{
    const auto contents = zh::ReadKeyFile(path(QStringLiteral("zettelhort.ovl")));
    return contents ? contents->keySequence : QByteArray();
}

void CliHome::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    // Opening cuts an existing file to nothing first. A short write counts as a failure, so no
    // test goes on with half a fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fixture file");
}

QByteArray CliHome::readFile(const QString& name) const
{
    QFile file(path(name));
    // A missing file reads like an empty one; tests that must tell them apart ask QFile::exists.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void CliHome::writeDocument(const QString& name, const zh::DocumentText& text) const
{
    const QByteArray key = keySequence();
    const std::string bytes =
        zh::EncryptDocument(text, std::string_view(key.constData(), size_t(key.size())));
    writeFile(name, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

zh::DocumentText CliHome::readDocument(const QString& name) const
{
    const QByteArray key = keySequence();
    const QByteArray bytes = readFile(name);
    return zh::DecryptDocument(std::string_view(bytes.constData(), size_t(bytes.size())),
                               std::string_view(key.constData(), size_t(key.size())));
}

void RunAndKillAtRandom(const CliHome& home, const QStringList& arguments, const QByteArray& input,
                        qint64 spanUs, const QString& waitForFile)
{
    QProcess process;
    process.setProgram(QStringLiteral(ZH_CLI_PATH));
    process.setArguments(
        QStringList{QStringLiteral("--program-dir"), home.path(), QStringLiteral("--password-stdin")} +
        arguments);
    process.start();
    if (!process.waitForStarted())
        throw std::runtime_error("zettelhort-cli did not start");
    process.write(input);
    process.waitForBytesWritten();
    process.closeWriteChannel();
    qint64 killWithinUs = spanUs;
    // With a span of 8000 µs this waits up to 32000 µs for the file, then draws the kill time from
    // below 2000 µs.
    if (!waitForFile.isEmpty()) {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(waitForFile) && waited.nsecsElapsed() / 1000 < 4 * spanUs)
            QThread::usleep(50);
        // bounded needs a positive limit, and a span below 4 would give 0 here.
        killWithinUs = std::max<qint64>(spanUs / 4, 1);
    }
    QThread::usleep(quint64(QRandomGenerator::global()->bounded(killWithinUs)));
    process.kill();
    // Waits until the process is gone, so that nothing writes to the folder after the return.
    process.waitForFinished();
}
