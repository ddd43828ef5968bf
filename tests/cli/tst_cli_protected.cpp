// zettelhort-cli on a protected key file: the committed fixture read, protect
// then unprotect giving back the key sequence, passwd keeping the format,
// init --protected, and the refusals. Documents stay byte for byte the same.

#include "cli_home.h"

#include "access/key_file.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kFixtureKeySequence = "Schl\xfcssel-Probe\x01\xfe";

QByteArray Fixture()
{
    QFile file(QStringLiteral(ZH_KEY_FILE_DATA "/protected.ovl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<zh::KeyFileContents> KeyFileOf(const CliHome& home)
{
    return zh::ReadKeyFile(home.path(QStringLiteral("zettelhort.ovl")));
}

const zh::DocumentText kGiro{{"Konto 4711", "PIN 1234"}, true};

QByteArray ProcFile(pid_t pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct WaitingProcess {
    uid_t procOwner = uid_t(-1);  // the owner of /proc/<pid>/status: root when not dumpable
    QByteArray limits;
};

// Starts `program` as nobody in a child (the test process keeps its own
// credentials) with standard input a pipe, waits until it blocks reading the
// pipe (its main() has run by then), looks at /proc, then ends it by closing
// the pipe.
WaitingProcess LookWhileWaiting(const QByteArray& program, const QList<QByteArray>& arguments,
                                const passwd& nobody, const QByteArray& folder)
{
    int input[2];
    if (pipe(input) != 0)
        return {};
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], 0);
        close(input[0]);
        close(input[1]);
        if (chdir(folder.constData()) != 0 || setgid(nobody.pw_gid) != 0 || setuid(nobody.pw_uid) != 0)
            _exit(90);
        execv(program.constData(), argv.data());
        _exit(91);
    }
    close(input[0]);
    WaitingProcess seen;
    const QByteArray exe = QFileInfo(QString::fromLocal8Bit(program)).canonicalFilePath().toLocal8Bit();
    for (int tries = 0; tries < 2000; ++tries) {
        const QByteArray syscall = ProcFile(child, "syscall");
        // Blocked in read(0, ...): syscall number 0, first argument 0x0 (x86-64).
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath().toLocal8Bit() == exe &&
            syscall.startsWith("0 0x0 ")) {
            struct stat status {};
            if (stat(QStringLiteral("/proc/%1/status").arg(child).toLocal8Bit().constData(), &status) == 0)
                seen.procOwner = status.st_uid;
            seen.limits = ProcFile(child, "limits");
            break;
        }
        usleep(5000);
    }
    close(input[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return seen;
}
const QByteArray kGiroUtf8 = "Konto 4711\nPIN 1234\n";

}  // namespace

class CliProtectedTest : public QObject {
    Q_OBJECT

private slots:
    void fixtureIsReadForEachRole();
    void damagedFixtureIsNamed();
    void protectThenUnprotect();
    void initProtected();
    void processIsNotDumpable();
};

void CliProtectedTest::fixtureIsReadForEachRole()
{
    CliHome home;
    home.writeFile(QStringLiteral("zettelhort.ovl"), Fixture());
    // The documents are encrypted with the fixture's key sequence.
    const QByteArray key = kFixtureKeySequence;
    const std::string bytes =
        zh::EncryptDocument(kGiro, std::string_view(key.constData(), std::size_t(key.size())));
    home.writeFile(QStringLiteral("giro.vl"), QByteArray(bytes.data(), qsizetype(bytes.size())));

    const CliRun read = home.run({QStringLiteral("show"), QStringLiteral("giro")}, "lesen\n");
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out, kGiroUtf8);
    QCOMPARE(home.run({QStringLiteral("import"), QStringLiteral("x")}, "lesen\n").exitCode, 3);  // read only
    // "Autör" typed as UTF-8; the key file's passwords are Windows-1252.
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, "Aut\xc3\xb6r\n").exitCode, 0);
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, "Admin 2!\n").exitCode, 0);
    const CliRun wrong = home.run({QStringLiteral("show"), QStringLiteral("giro")}, "Lesen\n");
    QCOMPARE(wrong.exitCode, 3);
    QVERIFY(wrong.out.isEmpty());
}

void CliProtectedTest::damagedFixtureIsNamed()
{
    CliHome home;
    QByteArray damaged = Fixture();
    damaged[20] = char(damaged[20] ^ 1);  // the header checksum
    home.writeFile(QStringLiteral("zettelhort.ovl"), damaged);
    const CliRun run = home.run({QStringLiteral("tree")}, "lesen\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("zettelhort.ovl ist besch\xc3\xa4"
                              "digt."),
             run.err.constData());
}

void CliProtectedTest::protectThenUnprotect()
{
    CliHome home;
    QVERIFY(home.init());
    home.writeDocument(QStringLiteral("giro.vl"), kGiro);
    const QByteArray document = home.readFile(QStringLiteral("giro.vl"));
    const QByteArray keySequence = home.keySequence();
    const QString keyFile = home.path(QStringLiteral("zettelhort.ovl"));

    // Only the administrator protects; then nothing readable is left.
    QCOMPARE(home.runAs(2, {QStringLiteral("protect")}).exitCode, 3);
    const CliRun protect = home.runAs(3, {QStringLiteral("protect")});
    QVERIFY2(protect.exitCode == 0, protect.err.constData());
    QCOMPARE(KeyFileOf(home)->format(), zh::KeyFileFormat::Protected);
    const QByteArray sealed = home.readFile(QStringLiteral("zettelhort.ovl"));
    QVERIFY(!sealed.contains(keySequence));
    QVERIFY(!sealed.contains(StoredPasswordOf(1)));
    QCOMPARE(QFile::permissions(keyFile) &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    // The same passwords give the same roles, and the documents read as before.
    const CliRun shown = home.runAs(1, {QStringLiteral("show"), QStringLiteral("giro")});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out, kGiroUtf8);
    const CliRun again = home.runAs(3, {QStringLiteral("protect")});
    QCOMPARE(again.exitCode, 1);
    QVERIFY(again.err.contains("ist schon gesch\xc3\xbctzt"));

    // passwd keeps the format.
    QCOMPARE(home.runAs(3, {QStringLiteral("passwd")}, "lesen2\nautor2\nadmin2\n").exitCode, 0);
    QCOMPARE(KeyFileOf(home)->format(), zh::KeyFileFormat::Protected);
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, "autor2\n").out, kGiroUtf8);

    // Without a terminal unprotect needs --yes, and asks nothing before refusing.
    const QByteArray beforeRefusal = home.readFile(QStringLiteral("zettelhort.ovl"));
    const CliRun refused = home.run({QStringLiteral("unprotect")}, "admin2\neins\nzwei\ndrei\n");
    QCOMPARE(refused.exitCode, 2);
    QVERIFY(refused.err.contains("--yes"));
    QCOMPARE(home.readFile(QStringLiteral("zettelhort.ovl")), beforeRefusal);

    const CliRun unprotect =
        home.run({QStringLiteral("unprotect"), QStringLiteral("--yes")}, "admin2\neins\nzwei\ndrei\n");
    QVERIFY2(unprotect.exitCode == 0, unprotect.err.constData());
    const std::optional<zh::KeyFileContents> plain = KeyFileOf(home);
    QCOMPARE(plain->format(), zh::KeyFileFormat::Plain);
    QCOMPARE(plain->keySequence, keySequence);
    QCOMPARE(plain->pass.Passwords, (std::array<QByteArray, 3>{"eins", "zwei", "drei"}));
    QCOMPARE(home.run({QStringLiteral("unprotect"), QStringLiteral("--yes")}, "drei\n").exitCode, 1);

    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), document);
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, "eins\n").out, kGiroUtf8);
}

void CliProtectedTest::initProtected()
{
    CliHome home;
    QCOMPARE(home.run({QStringLiteral("init"), QStringLiteral("--protected")}, "l\na\nd\n").exitCode, 0);
    const std::optional<zh::KeyFileContents> stored = KeyFileOf(home);
    QCOMPARE(stored->format(), zh::KeyFileFormat::Protected);
    QCOMPARE(stored->protectedFile->cost, zh::kDefaultKeyDerivationCost);
    QCOMPARE(home.run({QStringLiteral("tree")}, "a\n").exitCode, 0);
    QCOMPARE(home.run({QStringLiteral("tree"), QStringLiteral("--protected")}, "a\n").exitCode, 2);
}

// The key sequence and passwords in memory stay out of core files and away
// from other processes of the user. Non-dumpable shows from outside as
// /proc/<pid> owned by root although the process runs as nobody.
void CliProtectedTest::processIsNotDumpable()
{
#if defined(ZH_SANITIZE) || !defined(__x86_64__)
    QSKIP("sanitizer builds stay dumpable; the wait is read from x86-64 system call numbers");
#else
    if (geteuid() != 0)
        QSKIP("needs root to start a process as nobody");
    const passwd* nobody = getpwnam("nobody");
    QVERIFY(nobody);
    QTemporaryDir dir;
    QVERIFY(chown(dir.path().toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    const QByteArray folder = dir.path().toLocal8Bit();

    // The probe itself: cat, which does nothing of the kind, shows as nobody's.
    const WaitingProcess cat = LookWhileWaiting("/bin/cat", {}, *nobody, folder);
    QCOMPARE(cat.procOwner, nobody->pw_uid);

    // init waits for the passwords on standard input.
    const WaitingProcess cli =
        LookWhileWaiting(ZH_CLI_PATH, {"--program-dir", folder, "--password-stdin", "init"}, *nobody, folder);
    QCOMPARE(cli.procOwner, uid_t(0));
    QVERIFY(cli.limits.contains("Max core file size        0                    0 "));
#endif
}

QTEST_GUILESS_MAIN(CliProtectedTest)
#include "tst_cli_protected.moc"
