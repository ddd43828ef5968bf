// zettelhort-cli generate, which needs no program folder and no login, and the
// strength lines of the commands that set passwords.

#include "cli_home.h"

#include "access/password_generator.h"

#include <QSet>
#include <QTest>

using namespace zh;

// Runs the real command line through RunCli and CliHome and checks exit code, standard output and
// standard error separately. Generated passwords or passphrases are expected on standard output,
// one per line, while the entropy line goes to standard error, so piped output holds nothing but
// secrets. Wrong calls come from a table that Qt Test feeds row by row to a single check. The last
// test sets up its own home, because passwd needs an existing key file and an administrator login.
class CliGenerateTest : public QObject {
    Q_OBJECT

private slots:
    void passwordsWithoutLogin();
    void passphrases();
    void wrongUsage_data();
    void wrongUsage();
    void passwdTellsStrength();
};

void CliGenerateTest::passwordsWithoutLogin()
{
    // No program folder, no key file, no input: nothing is read.
    const CliRun one = RunCli({QStringLiteral("generate")});
    QCOMPARE(one.exitCode, 0);
    // Twenty characters, the length without --length, plus the newline. The 130 bits below then
    // come to 6.5 bits a character, an alphabet of roughly 90.
    QCOMPARE(one.out.size(), 21);
    QVERIFY(one.out.endsWith('\n'));
    QCOMPARE(QString::fromUtf8(one.err), QStringLiteral("Entropie: 130 Bit – sehr stark\n"));

    const CliRun many = RunCli({QStringLiteral("generate"), QStringLiteral("--count"), QStringLiteral("50"),
                                QStringLiteral("--length=8"), QStringLiteral("--no-lookalikes")});
    QCOMPARE(many.exitCode, 0);
    // Without trimming, the final newline would yield a 51st, empty entry.
    const QList<QByteArray> lines = many.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 50);
    // The set merges duplicates, so a size of 50 means no password came twice.
    QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()).size(), 50);
    for (const QByteArray& line : lines) {
        QCOMPARE(line.size(), 8);
        for (const char c : QByteArray("0O1lI"))
            QVERIFY2(!line.contains(c), line.constData());
    }
}

void CliGenerateTest::passphrases()
{
    const CliRun run = RunCli({QStringLiteral("generate"), QStringLiteral("--words"), QStringLiteral("4"),
                               QStringLiteral("--count"), QStringLiteral("3")});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    for (const QByteArray& line : lines) {
        // The hyphen is the separator, so a listed word containing one would split in two and
        // break the count of 4.
        const QStringList words = QString::fromUtf8(line).split(u'-');
        QCOMPARE(words.size(), 4);
        for (const QString& word : words)
            QVERIFY2(PassphraseWords().contains(word), line.constData());
    }
    // Comparing the whole stream shows that the line appears once for all three passphrases and
    // rates a single one: 51 bits over 4 words is nearly 13 bits a word.
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("Entropie: 51 Bit – mittel\n"));
}

void CliGenerateTest::wrongUsage_data()
{
    // Column names and types must match the QFETCH calls in wrongUsage().
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // 3 lies just below the lower limit of 4, as 0 does for --words further down.
    QTest::newRow("too short") << QStringList{"generate", "--length", "3"}
                               << QStringLiteral("--length braucht eine Zahl von 4 bis 128.");
    QTest::newRow("no number") << QStringList{"generate", "--count", "viele"}
                               << QStringLiteral("--count braucht eine Zahl von 1 bis 1000.");
    QTest::newRow("no words") << QStringList{"generate", "--words", "0"}
                              << QStringLiteral("--words braucht eine Zahl von 1 bis 20.");
    // Both values are valid alone, so only their combination can be refused.
    QTest::newRow("words and length") << QStringList{"generate", "--words", "5", "--length", "9"}
                                      << QStringLiteral("--words schließt --length und --no-lookalikes aus.");
    QTest::newRow("operand") << QStringList{"generate", "zwanzig"}
                             << QStringLiteral("Zu viele Argumente: zwanzig");
    QTest::newRow("other command") << QStringList{"tree", "--length", "9"}
                                   << QStringLiteral("tree kennt die Option --length nicht.");
}

void CliGenerateTest::wrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    // Only the start is compared, so more text may follow the message.
    QVERIFY2(QString::fromUtf8(run.err).startsWith(QStringLiteral("zettelhort-cli: ") + message),
             run.err.constData());
}

void CliGenerateTest::passwdTellsStrength()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    const QByteArray strong = GeneratePassword(PasswordRules{}).toLatin1();
    // The input lines are the new passwords in role order: reader "1", author the generated one,
    // administrator "neu-admin".
    const CliRun run = home.runAs(3, {QStringLiteral("passwd")}, "1\n" + strong + "\nneu-admin\n");
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
    // Three strength lines and the key file warning. A mismatch returns here, before the indexing
    // below could run past the end.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith(QStringLiteral("Stärke Lesen – sehr schwach (")) &&
                 lines[0].endsWith(QStringLiteral(" – leicht zu erraten")),
             qPrintable(lines[0]));
    // A random password now and then holds what the estimate takes for a pattern
    // (a run, a short word), which costs it a step of the scale, never the warning.
    QVERIFY2((lines[1].startsWith(QStringLiteral("Stärke Autor – sehr stark (")) ||
              lines[1].startsWith(QStringLiteral("Stärke Autor – stark ("))) &&
                 !lines[1].contains(QStringLiteral("leicht zu erraten")),
             qPrintable(lines[1]));
    // Only the role is checked here; the rating of "neu-admin" is left open.
    QVERIFY2(lines[2].startsWith(QStringLiteral("Stärke Admin – ")), qPrintable(lines[2]));
    QVERIFY(lines[3].startsWith(QStringLiteral("Ungeschützte Schlüsseldatei")));
    // Warned, not refused: the weak password opens.
    QCOMPARE(home.run({QStringLiteral("tree")}, "1\n").exitCode, 0);
}

QTEST_GUILESS_MAIN(CliGenerateTest)
#include "tst_cli_generate.moc"
