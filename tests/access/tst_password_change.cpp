/*
 * Checks the password change as two calls that belong together. BeginPasswordChange looks at the
 * key file and returns a start record, and CommitPasswordChange takes that record with the new
 * passwords, writes the file and returns the key sequence now in force. The record's renew flag
 * tells a first change, which gets a new sequence, from a later one, which keeps the old. Each
 * test that touches the disk works in its own temporary directory, so no key file carries over to
 * the next. The rules for typed passwords are run as a table through EncodeNewPasswords, and once
 * more against the commit itself.
 */
#include "access/password_change.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zh;

class PasswordChangeTest : public QObject {
    Q_OBJECT

private slots:
    void firstChangeRenewsTheKeySequence();
    void laterChangeKeepsTheKeySequence();
    void vanishedKeyFileIsWrittenWithTheKeySequenceInForce();
    void encodeNewPasswords_data();
    void encodeNewPasswords();
    void refusedPasswordsWriteNothing();
};

namespace {

Tpass Passwords(const QByteArray& read, const QByteArray& author, const QByteArray& administrator)
{
    Tpass pass;
    pass.Passwords = {read, author, administrator};
    return pass;
}

}  // namespace

void PasswordChangeTest::firstChangeRenewsTheKeySequence()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("zettelhort.ovl");

    // No format (nullopt) means that no key file was loaded, and that alone makes this a first
    // change. The directory is empty too, yet fileMissing stays false: it marks a file that was
    // loaded and is gone.
    const PasswordChangeStart start = BeginPasswordChange(path, "vorher", std::nullopt, {});
    QVERIFY(start.renew);
    QVERIFY(!start.fileMissing);
    QCOMPARE(start.pass.Passwords, Tpass().Passwords);  // no "noOVL" in the read field
    QCOMPARE(start.keySequence, QByteArray("vorher"));

    const QByteArray inForce = CommitPasswordChange(path, Passwords("l", "a", "d"), start);
    QCOMPARE(inForce.size(), kNewKeySequenceLength);
    QCOMPARE(ReadKeyFile(path)->keySequence, inForce);
}

void PasswordChangeTest::laterChangeKeepsTheKeySequence()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("zettelhort.ovl");
    // The file's sequence differs from the one passed to BeginPasswordChange below, so the test
    // shows which wins: the stored one.
    WriteKeyFile(path, Passwords("l", "a", "d"), "gespeichert", false);

    const PasswordChangeStart start = BeginPasswordChange(path, "im Speicher", KeyFileFormat::Plain, {});
    QVERIFY(!start.renew);
    QCOMPARE(start.pass.Passwords, Passwords("l", "a", "d").Passwords);
    QCOMPARE(start.keySequence, QByteArray("gespeichert"));

    // All three passwords change while the sequence must not, so both are read back from the file.
    const QByteArray inForce = CommitPasswordChange(path, Passwords("L", "A", "D"), start);
    QCOMPARE(inForce, QByteArray("gespeichert"));
    const std::optional<KeyFileContents> read = ReadKeyFile(path);
    QCOMPARE(read->keySequence, QByteArray("gespeichert"));
    QCOMPARE(read->pass.Passwords, Passwords("L", "A", "D").Passwords);
}

// Once a key sequence was loaded, every document depends on it: a key file
// that vanished since is written anew with it, never with a new one.
void PasswordChangeTest::vanishedKeyFileIsWrittenWithTheKeySequenceInForce()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("zettelhort.ovl");

    // The same call as for a later change, but nothing was written to the path. The format Plain
    // says that a file had been loaded, so the sequence in memory is the only one left to use.
    const PasswordChangeStart start = BeginPasswordChange(path, "im Speicher", KeyFileFormat::Plain, {});
    QVERIFY(!start.renew);
    QVERIFY(start.fileMissing);
    QCOMPARE(start.pass.Passwords, Tpass().Passwords);
    QCOMPARE(start.keySequence, QByteArray("im Speicher"));

    const QByteArray inForce = CommitPasswordChange(path, Passwords("l", "a", "d"), start);
    QCOMPARE(inForce, QByteArray("im Speicher"));
    QCOMPARE(ReadKeyFile(path)->keySequence, QByteArray("im Speicher"));
}

void PasswordChangeTest::encodeNewPasswords_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("administrator");
    QTest::addColumn<QString>("problem");  // null: none

    const QString empty = QStringLiteral("Passwörter dürfen nicht leer sein!");
    const QString tooLong = QStringLiteral("Passwörter dürfen höchstens 255 Zeichen lang sein!");
    QTest::newRow("fine") << "l"
                          << "a"
                          << "d" << QString();
    // Each of these characters is one byte in Windows-1252. "Grüße" must give 5 bytes; as UTF-8 it
    // would be 7.
    QTest::newRow("umlauts and euro") << "Grüße"
                                      << "€"
                                      << "ÿ" << QString();
    // 255 is the last length accepted; the row with 256 is the first refused.
    QTest::newRow("255 characters") << QString(255, 'x') << "a"
                                    << "d" << QString();
    QTest::newRow("read empty") << ""
                                << "a"
                                << "d" << empty;
    QTest::newRow("author empty") << "l"
                                  << ""
                                  << "d" << empty;
    QTest::newRow("administrator empty") << "l"
                                         << "a"
                                         << "" << empty;
    QTest::newRow("256 characters") << "l"
                                    << "a" << QString(256, 'x') << tooLong;
    QTest::newRow("outside Windows-1252") << "l"
                                          << "Ωmega"
                                          << "d" << PasswordCharacterMessage();
}

void PasswordChangeTest::encodeNewPasswords()
{
    QFETCH(QString, read);
    QFETCH(QString, author);
    QFETCH(QString, administrator);
    QFETCH(QString, problem);

    const TypedPasswords typed = EncodeNewPasswords(read, author, administrator);
    // A null problem, not merely an empty one, marks the good rows, and value_or maps "no problem"
    // to the same null string.
    QCOMPARE(typed.problem.value_or(QString()), problem);
    if (problem.isNull())
        QCOMPARE(typed.pass.slot(1).size(), read.size());  // one byte per character
}

void PasswordChangeTest::refusedPasswordsWriteNothing()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("zettelhort.ovl");
    // Filled in by hand rather than by BeginPasswordChange, so that only the commit's own check
    // can refuse the passwords.
    PasswordChangeStart start;
    start.renew = true;
    QVERIFY_THROWS_EXCEPTION(KeyFileError, CommitPasswordChange(path, Passwords("l", "", "d"), start));
    QVERIFY_THROWS_EXCEPTION(KeyFileError,
                             CommitPasswordChange(path, Passwords("l", "a", QByteArray(256, 'd')), start));
    // Checked after both attempts: the refusal has to come before the file is created.
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(PasswordChangeTest)
#include "tst_password_change.moc"
