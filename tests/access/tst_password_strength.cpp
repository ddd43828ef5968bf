// The strength of new passwords and the first start's note on what a new key
// sequence will not open.

#include "access/first_start.h"
#include "access/password_generator.h"
#include "access/password_strength.h"
#include "platform/backups.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zh;

class PasswordStrengthTest : public QObject {
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void weakWarnedStrongNot();
    void protectedFileCountsTheDerivation();
    void firstStartFindings();
};

void PasswordStrengthTest::words_data()
{
    QTest::addColumn<double>("bits");
    QTest::addColumn<QString>("word");
    QTest::newRow("0") << 0.0 << QStringLiteral("sehr schwach");
    QTest::newRow("27.9") << 27.9 << QStringLiteral("sehr schwach");
    QTest::newRow("28") << 28.0 << QStringLiteral("schwach");
    QTest::newRow("50") << 50.0 << QStringLiteral("mittel");
    QTest::newRow("70") << 70.0 << QStringLiteral("stark");
    QTest::newRow("99.9") << 99.9 << QStringLiteral("stark");
    QTest::newRow("100") << 100.0 << QStringLiteral("sehr stark");
}

void PasswordStrengthTest::words()
{
    QFETCH(double, bits);
    QFETCH(QString, word);
    QCOMPARE(StrengthWord(bits), word);
}

void PasswordStrengthTest::weakWarnedStrongNot()
{
    // "1" for every role: warned, for either key file.
    for (const KeyFileFormat format : {KeyFileFormat::Plain, KeyFileFormat::Protected}) {
        const double bits = PasswordStrengthBits(QStringLiteral("1"), format);
        QVERIFY2(bits < kWeakBelowBits, qPrintable(QString::number(bits)));
        QVERIFY(StrengthLine(bits).endsWith(QStringLiteral(" – leicht zu erraten")));
    }
    QCOMPARE(StrengthLine(2.4), QStringLiteral("sehr schwach (2 Bit) – leicht zu erraten"));
    // A German word of the word list counts as a word, not as random letters.
    const QString word = PassphraseWords().at(4000);
    QVERIFY2(EstimatedPasswordBits(word) < 28, qPrintable(word));
    QVERIFY(EstimatedPasswordBits(QStringLiteral("zettelhort")) < 28);
    // Generated passwords of the default rules are never called weak. The
    // estimate of a random password drops below its 130 bits where chance
    // puts a pattern into it ("LXXx" counts as a repeat), so the bound is
    // the strong class, not the very strong one.
    for (int i = 0; i < 20; ++i) {
        const QString password = GeneratePassword(PasswordRules{});
        const double bits = PasswordStrengthBits(password, KeyFileFormat::Plain);
        QVERIFY2(bits >= kStrengthLimits[2], qPrintable(password));
        QVERIFY(!StrengthLine(bits).contains(QStringLiteral("leicht")));
    }
}

void PasswordStrengthTest::protectedFileCountsTheDerivation()
{
    const QString password = QStringLiteral("Schrank7");
    QCOMPARE(PasswordStrengthBits(password, KeyFileFormat::Protected),
             PasswordStrengthBits(password, KeyFileFormat::Plain) + kArgon2ExtraBits);
    QVERIFY(StrengthNote(KeyFileFormat::Protected).contains(QStringLiteral("schwächste")));
    QVERIFY(StrengthNote(KeyFileFormat::Plain).contains(QStringLiteral("Anmeldung")));
}

void PasswordStrengthTest::firstStartFindings()
{
    QTemporaryDir program;
    QTemporaryDir data;
    const QString keyFile = program.filePath(QStringLiteral("zettelhort.ovl"));
    QVERIFY(!FirstStartFindingsNote(data.path(), keyFile));
    // Another file is no document.
    QFile other(data.filePath(QStringLiteral("notiz.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QVERIFY(!FirstStartFindingsNote(data.path(), keyFile));

    QFile document(data.filePath(QStringLiteral("giro.vl")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.close();
    const std::optional<QString> documents = FirstStartFindingsNote(data.path(), keyFile);
    QVERIFY(documents);
    QVERIFY2(documents->startsWith(QStringLiteral("Hier liegen schon 1 Dokument(e).")),
             qPrintable(*documents));
    QVERIFY(documents->contains(QStringLiteral("zettelhort-cli restore")));

    // A backup of the key file alone is named too.
    QVERIFY(QFile::remove(data.filePath(QStringLiteral("giro.vl"))));
    QVERIFY(QDir(program.path()).mkdir(kBackupFolderName));
    QFile backup(BackupFolderOf(keyFile) + u'/' +
                 BackupFileName(QStringLiteral("zettelhort.ovl"), QDateTime::currentDateTimeUtc()));
    QVERIFY(backup.open(QIODevice::WriteOnly));
    backup.close();
    const std::optional<QString> backups = FirstStartFindingsNote(data.path(), keyFile);
    QVERIFY(backups);
    QVERIFY2(backups->startsWith(QStringLiteral("Hier liegen schon 1 Sicherung(en) der Schlüsseldatei.")),
             qPrintable(*backups));
}

QTEST_GUILESS_MAIN(PasswordStrengthTest)
#include "tst_password_strength.moc"
