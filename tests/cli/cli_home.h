#pragma once
// Runs the built zettelhort-cli as a process, in a program folder of its own.

#include "crypto/document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs zettelhort-cli with `arguments`, feeding `input` to its standard input.
CliRun RunCli(const QStringList& arguments, const QByteArray& input = {},
              const QString& workingDirectory = {});

// The passwords the fixture's init sets, as typed (UTF-8), one for each role
// 1 to 3; the read and author passwords hold characters beyond ASCII.
QByteArray PasswordOf(int role);
// The same as the key file stores them (Windows-1252).
QByteArray StoredPasswordOf(int role);

// A program folder in a temporary directory; without a settings file the data
// directory is the program folder itself.
class CliHome {
public:
    CliHome();

    bool isValid() const { return dir_.isValid(); }
    QString path(const QString& name = {}) const;

    // Runs `arguments` with --program-dir and --password-stdin.
    CliRun run(const QStringList& arguments, const QByteArray& input = {}) const;
    // The same, logging in with the password of `role` (the first input line).
    CliRun runAs(int role, const QStringList& arguments, const QByteArray& moreInput = {}) const;

    // Runs init with the three passwords; true when it ended with exit code 0.
    bool init() const;
    QByteArray keySequence() const;

    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    // A document as the core's document functions write it.
    void writeDocument(const QString& name, const zh::DocumentText& text) const;
    zh::DocumentText readDocument(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Starts zettelhort-cli in `home` with `arguments` and `input` as CliHome::run
// does, and kills it (SIGKILL) after a random time below `spanUs`; with
// `waitForFile` it first waits (up to four spans) for that file to appear
// and then kills within a quarter span, so that the kill falls into what
// follows it rather than into the start and the login.
void RunAndKillAtRandom(const CliHome& home, const QStringList& arguments, const QByteArray& input,
                        qint64 spanUs, const QString& waitForFile = {});
