// zettelhort-cli rekey: every readable document and backup renewed under a
// new key sequence, the unreadable left alone, other program folders with
// the old key file refused by the key mark, and a renewal killed at any
// moment finished by the next login.

#include "cli_home.h"

#include "access/key_file.h"
#include "crypto/document.h"
#include "documents/document_rekey.h"
#include "documents/key_mark.h"
#include "documents/key_renewal_journal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray Encrypted(const QByteArray& plain, const QByteArray& key)
{
    return QByteArray::fromStdString(zh::EncryptPlainText(View(plain), View(key)));
}

QByteArray Decrypted(const QByteArray& stored, const QByteArray& key)
{
    return QByteArray::fromStdString(zh::DecryptPlainText(View(stored), View(key)));
}

QByteArray PlainText(int i)
{
    return QByteArray("Dokument ") + QByteArray::number(i) + " \xE4\xF6\xFC: Konto 12345-" +
        QByteArray::number(i * 7919) + "\r\n\r\nPIN " + QByteArray::number(1000 + i) +
        "\tTAN-Liste bis zum Ende des Jahres\r\n";
}

// The same three passwords again, so that a login works with the old key
// file and the new one alike.
QByteArray RekeyInput()
{
    return PasswordOf(3) + '\n' + PasswordOf(1) + '\n' + PasswordOf(2) + '\n' + PasswordOf(3) + '\n';
}

QStringList RekeyArguments()
{
    return {QStringLiteral("rekey"), QStringLiteral("--yes")};
}

void MakeFolder(const QString& path)
{
    QVERIFY(QDir().mkpath(path));
}

}  // namespace

class CliRekeyTest : public QObject {
    Q_OBJECT

private slots:
    void renewsEveryReadableDocumentAndBackup();
    void oldKeyFileIsRefusedByTheMark();
    void protectedKeyFileGetsNewSaltAndSlots();
    void killedRenewalIsFinishedByTheNextLogin();
};

void CliRekeyTest::renewsEveryReadableDocumentAndBackup()
{
    CliHome home;
    QTemporaryDir outside;
    QVERIFY(home.isValid() && outside.isValid() && home.init());
    // A password change leaves a backup of the key file, which still opens the old key.
    QCOMPARE(home.runAs(3, {QStringLiteral("passwd")}, RekeyInput().mid(PasswordOf(3).size() + 1)).exitCode,
             0);
    QVERIFY(!QDir(home.path(QStringLiteral("Sicherung"))).entryList(QDir::Files).isEmpty());
    const QByteArray oldKey = home.keySequence();
    const QByteArray oldKeyFile = home.readFile(QStringLiteral("zettelhort.ovl"));

    MakeFolder(home.path(QStringLiteral("unter")));
    MakeFolder(home.path(QStringLiteral("zweit/Sicherung")));
    MakeFolder(home.path(QStringLiteral("Sicherung")));
    std::map<QString, QByteArray> plain;  // path -> plain text
    const auto put = [&](const QString& path, int i) {
        plain[path] = PlainText(i);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Encrypted(plain[path], oldKey));
    };
    for (int i = 0; i < 12; ++i)
        put(home.path(QStringLiteral("doc%1.vl").arg(i)), i);
    for (int i = 12; i < 14; ++i)
        put(home.path(QStringLiteral("unter/doc%1.vl").arg(i)), i);
    for (int i = 14; i < 16; ++i)
        put(home.path(QStringLiteral("zweit/doc%1.vl").arg(i)), i);
    home.writeFile(QStringLiteral("zweit/content.txt"), "[A]\r\nRoot=Zweit\r\n0b=x\r\n0d=doc14.vl\r\n");
    put(home.path(QStringLiteral("zweit/Sicherung/doc14%2Evl~20261216-104512-042.bak")), 16);
    put(home.path(QStringLiteral("Sicherung/doc0%2Evl~20261216-104512-042.bak")), 17);
    const QString listedOutside = outside.filePath(QStringLiteral("aussen.vl"));
    put(listedOutside, 18);
    home.writeFile(
        QStringLiteral("content.txt"),
        "[A]\r\nRoot=Banken\r\n0b=Giro\r\n0d=doc0.vl\r\n1b=Aussen\r\n1d=" + listedOutside.toUtf8() + "\r\n");
    // Written under another key: it must stay as it is.
    const QByteArray foreign = Encrypted(PlainText(99), "eine ganz andere Sequenz");
    home.writeFile(QStringLiteral("fremd.vl"), foreign);

    const CliRun run = home.run(RekeyArguments(), RekeyInput());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(home.path(QStringLiteral("fremd.vl"))).toUtf8()),
             run.err.constData());

    const QByteArray newKey = home.keySequence();
    QVERIFY(newKey != oldKey && !newKey.isEmpty());
    QCOMPARE(int(plain.size()), 19);
    for (const auto& [path, text] : plain) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QCOMPARE(Decrypted(stored, newKey), text);
        QVERIFY2(!zh::CheckDocumentReadable(View(stored), View(oldKey)).readable, qPrintable(path));
    }
    QCOMPARE(home.readFile(QStringLiteral("fremd.vl")), foreign);
    // The old key file is gone from the backups, and its copy opens nothing now.
    QVERIFY(
        QDir(home.path(QStringLiteral("Sicherung"))).entryList({QStringLiteral("zettelhort*")}).isEmpty());
    QVERIFY(oldKeyFile != home.readFile(QStringLiteral("zettelhort.ovl")));
    for (const QString& folder : {home.path(), home.path(QStringLiteral("zweit"))})
        QCOMPARE(zh::ReadKeyMark(folder)->mark, zh::KeyMarkOf(newKey));
    QVERIFY(!QFile::exists(zh::RenewalJournalPath(home.path(QStringLiteral("zettelhort.ovl")))));
    // The catalogue's own tools read the renewed documents.
    const CliRun shown = home.runAs(1, {QStringLiteral("show"), QStringLiteral("doc3")});
    QCOMPARE(shown.exitCode, 0);
    QVERIFY(shown.out.contains("Konto 12345-"));
}

// A second program folder that keeps the old key file, and a program started
// with it before the renewal, write nothing into the renewed folder and say
// which key file to copy.
void CliRekeyTest::oldKeyFileIsRefusedByTheMark()
{
    CliHome home;
    CliHome second;
    QVERIFY(home.isValid() && second.isValid() && home.init());
    home.writeFile(QStringLiteral("giro.txt"), "Kontostand\n");
    QCOMPARE(home.runAs(2, {QStringLiteral("import"), QStringLiteral("giro.txt")}).exitCode, 0);
    second.writeFile(QStringLiteral("zettelhort.ovl"), home.readFile(QStringLiteral("zettelhort.ovl")));
    QCOMPARE(home.run(RekeyArguments(), RekeyInput()).exitCode, 0);

    const QString keyFile = QDir::toNativeSeparators(home.path(QStringLiteral("zettelhort.ovl")));
    const QStringList dataDir{QStringLiteral("--data-dir"), home.path()};
    second.writeFile(QStringLiteral("neu.txt"), "neu\n");
    const CliRun import = second.runAs(
        2, dataDir + QStringList{QStringLiteral("import"), second.path(QStringLiteral("neu.txt"))});
    QCOMPARE(import.exitCode, 1);
    QVERIFY2(import.err.contains(keyFile.toUtf8()), import.err.constData());
    QVERIFY(!QFile::exists(home.path(QStringLiteral("neu.vl"))));
    const CliRun shown =
        second.runAs(1, dataDir + QStringList{QStringLiteral("show"), QStringLiteral("giro")});
    QCOMPARE(shown.exitCode, 1);
    QVERIFY(shown.out.isEmpty());
    QVERIFY2(shown.err.contains("gehört nicht zum Datenordner") && shown.err.contains(keyFile.toUtf8()),
             shown.err.constData());
}

void CliRekeyTest::protectedKeyFileGetsNewSaltAndSlots()
{
    CliHome home;
    QVERIFY(home.isValid());
    // The fixture at the least cost; its administrator password is "Admin 2!".
    QFile::copy(QStringLiteral(ZH_KEY_FILE_DATA "/protected.ovl"),
                home.path(QStringLiteral("zettelhort.ovl")));
    QFile::setPermissions(home.path(QStringLiteral("zettelhort.ovl")), QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = home.readFile(QStringLiteral("zettelhort.ovl"));
    const QByteArray oldKey = zh::ReadKeyFile(QStringLiteral(ZH_KEY_FILE_DATA "/plain.ovl"))->keySequence;
    home.writeFile(QStringLiteral("a.vl"), Encrypted(PlainText(1), oldKey));

    const CliRun run = home.run(RekeyArguments(), QByteArray("Admin 2!\nL1\nA2\nD3\n"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray after = home.readFile(QStringLiteral("zettelhort.ovl"));
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.at(0), char(0xFF));
    QVERIFY(after.mid(34, 16) != before.mid(34, 16));  // a fresh salt
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("a")}, "Admin 2!\n").exitCode, 3);
    const CliRun shown = home.run({QStringLiteral("show"), QStringLiteral("a")}, "L1\n");
    QCOMPARE(shown.exitCode, 0);
    QVERIFY(shown.out.startsWith("Dokument 1"));
    QVERIFY(home.readFile(QStringLiteral("a.vl")) != Encrypted(PlainText(1), oldKey));
}

// SIGKILL at random moments of a renewal of 50 documents: after each, the
// next login finishes it (or finds it not begun), and every plain text is
// whole under the key file then in place. ZH_REKEY_KILLS sets the rounds.
void CliRekeyTest::killedRenewalIsFinishedByTheNextLogin()
{
    CliHome home;
    QVERIFY(home.isValid() && home.init());
    std::map<QString, QByteArray> plain;
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("doc%1.vl").arg(i);
        plain[name] = PlainText(i).repeated(1 + i % 5);
        home.writeFile(name, Encrypted(plain[name], home.keySequence()));
    }
    // How long one renewal takes here, to spread the kills over it.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(home.run(RekeyArguments(), RekeyInput()).exitCode, 0);
    const qint64 spanUs = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);

    const int rounds =
        qEnvironmentVariableIsSet("ZH_REKEY_KILLS") ? qEnvironmentVariableIntValue("ZH_REKEY_KILLS") : 4;
    int recovered = 0;
    for (int round = 0; round < rounds; ++round) {
        // Every other round waits for the journal, so that many kills fall
        // into the renewal itself rather than into the start and the login.
        const QString journal = zh::RenewalJournalPath(home.path(QStringLiteral("zettelhort.ovl")));
        RunAndKillAtRandom(home, RekeyArguments(), RekeyInput(), spanUs,
                           round % 2 == 1 ? journal : QString());

        const bool pending =
            QFile::exists(zh::RenewalJournalPath(home.path(QStringLiteral("zettelhort.ovl"))));
        const CliRun login = home.runAs(1, {QStringLiteral("tree")});
        QVERIFY2(login.exitCode == 0, login.err.constData());
        if (pending) {
            ++recovered;
            QVERIFY2(login.err.contains("abgeschlossen"), login.err.constData());
        }
        QVERIFY(!QFile::exists(zh::RenewalJournalPath(home.path(QStringLiteral("zettelhort.ovl")))));
        const QByteArray key = home.keySequence();
        for (const auto& [name, text] : plain)
            QCOMPARE(Decrypted(home.readFile(name), key), text);
        QCOMPARE(zh::ReadKeyMark(home.path())->mark, zh::KeyMarkOf(key));
    }
    qInfo("%d kills, %d of them during a renewal that the next login finished", rounds, recovered);
}

QTEST_GUILESS_MAIN(CliRekeyTest)
#include "tst_cli_rekey.moc"
