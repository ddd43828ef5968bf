// zettelhort-cli convert: the committed folder of sealed documents written
// without a seal and sealed again with every plain text unchanged; the
// refusals that change nothing; a program folder with the key file of the
// other format, and a run logged in before the change, write nothing; rekey
// of sealed documents makes a new signing key; and a conversion killed at
// any moment is finished by the next login.

#include "sealed_home.h"

#include "access/key_file.h"
#include "documents/key_mark.h"
#include "documents/key_renewal_journal.h"
#include "documents/sealed_document.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "session/session.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <map>

namespace {

const QByteArray kReader = "lesen\n";
// The administrator's login, then the three passwords in force.
const QByteArray kConvertInput = "admin\nlesen\nautor\nadmin\n";
const QStringList kNames{QStringLiteral("giro"), QStringLiteral("karte1"), QStringLiteral("leer")};

QStringList Convert(int format)
{
    return {QStringLiteral("convert"), QStringLiteral("--format"), QString::number(format),
            QStringLiteral("--yes")};
}

// What `show` prints of each document, read with `readPassword`.
std::map<QString, QByteArray> Shown(const CliHome& home, const QStringList& names,
                                    const QByteArray& readPassword = kReader)
{
    std::map<QString, QByteArray> shown;
    for (const QString& name : names) {
        const CliRun run = home.run({QStringLiteral("show"), name, QStringLiteral("--raw")}, readPassword);
        if (run.exitCode != 0)
            qWarning("show %s: %s", qPrintable(name), run.err.constData());
        shown[name] = run.exitCode == 0 ? run.out : QByteArray("(nicht lesbar)");
    }
    return shown;
}

// The files of a folder, names to bytes.
std::map<QString, QByteArray> FilesOf(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + u'/' + name);
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return files;
}

bool Sealed(const QByteArray& bytes)
{
    return zh::StartsAsSealedDocument(bytes);
}

// The documents' format the key file and the folder's mark name; 0 where they differ.
int FolderFormat(const CliHome& home)
{
    const qsizetype size = home.readFile(QStringLiteral("zettelhort.ovl")).size();
    const int keyFileFormat = size == zh::kProtectedKeyFileSizeV2 ? 2 : 1;
    const std::optional<zh::StoredKeyMark> mark = zh::ReadKeyMark(home.path());
    return mark && mark->documentFormat == keyFileFormat && !mark->renewing ? keyFileFormat : 0;
}

}  // namespace

class CliConvertTest : public QObject {
    Q_OBJECT

private slots:
    void convertsBothWaysKeepingTheTexts();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void keyFilesOfTheOtherFormatWriteNothing();
    void rekeyMakesANewSigningKey();
    void killedConversionIsFinishedByTheNextLogin();
};

void CliConvertTest::convertsBothWaysKeepingTheTexts()
{
    CliHome home;
    CopySealedFolder(home);
    // A backup of giro.vl, sealed under its name, which goes along.
    home.writeFile(QStringLiteral("neu.txt"), "Girokonto neu\n");
    QCOMPARE(home.run({QStringLiteral("write"), home.path(QStringLiteral("neu.txt")), QStringLiteral("giro")},
                      "autor\n")
                 .exitCode,
             0);
    const QStringList backups = QDir(home.path(QStringLiteral("Sicherung"))).entryList(QDir::Files);
    QCOMPARE(backups.size(), 1);
    const QString backup = QStringLiteral("Sicherung/") + backups.front();
    const std::map<QString, QByteArray> texts = Shown(home, kNames);
    const QByteArray publicKey = home.readFile(QStringLiteral("zettelhort.ovl")).mid(19, 32);

    const CliRun toLines = home.run(Convert(1), kConvertInput);
    QVERIFY2(toLines.exitCode == 0, toLines.err.constData());
    QVERIFY2(toLines.err.contains("4 Dateien ohne Siegel"), toLines.err.constData());  // with the backup
    QCOMPARE(FolderFormat(home), 1);
    for (const QString& file : {QStringLiteral("giro.vl"), QStringLiteral("karte1.vl"), backup})
        QVERIFY2(!Sealed(home.readFile(file)), qPrintable(file));
    QCOMPARE(Shown(home, kNames), texts);

    const CliRun sealed = home.run(Convert(2), kConvertInput);
    QVERIFY2(sealed.exitCode == 0, sealed.err.constData());
    QCOMPARE(FolderFormat(home), 2);
    QVERIFY(home.readFile(QStringLiteral("zettelhort.ovl")).mid(19, 32) != publicKey);  // a new signing key
    QCOMPARE(Shown(home, kNames), texts);
    QCOMPARE(SealedScriptVerifies(home, QStringLiteral("giro.vl"), "Girokonto neu\r\n"), 0);
    QVERIFY(Sealed(home.readFile(backup)));
    // The backup keeps the name of the document it was taken from: restored, it shows without a note.
    const CliRun restored = home.run({QStringLiteral("restore"), backups.front()}, "autor\n");
    QVERIFY2(restored.exitCode == 0, restored.err.constData());
    const CliRun shown = home.run({QStringLiteral("show"), QStringLiteral("giro")}, kReader);
    QCOMPARE(shown.out, QByteArray("Girokonto Überweisung\nPIN Karte: 1234\nTAN-Liste: 17 42 99\n"));
    QVERIFY2(!shown.err.contains("gespeichert"), shown.err.constData());

    const CliRun again = home.run(Convert(2), kConvertInput);
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.err.contains("schon versiegelt"), again.err.constData());
}

// Nothing is written when a password in force is not given, when the
// administrator is not asked (no terminal, no --yes), or without --format.
void CliConvertTest::refusalsChangeNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("wrong author password") << Convert(1) << QByteArray("admin\nlesen\nlesen\nadmin\n") << 3
                                           << QByteArray("Passwort Autor öffnet");
    QTest::newRow("not confirmed") << QStringList{QStringLiteral("convert"), QStringLiteral("--format"),
                                                  QStringLiteral("1")}
                                   << kConvertInput << 2 << QByteArray("--yes");
    QTest::newRow("no format") << QStringList{QStringLiteral("convert"), QStringLiteral("--yes")}
                               << kConvertInput << 2 << QByteArray("--format 2");
    QTest::newRow("reader") << Convert(1) << QByteArray("lesen\n") << 3 << QByteArray();
}

void CliConvertTest::refusalsChangeNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    CliHome home;
    CopySealedFolder(home);
    const std::map<QString, QByteArray> before = FilesOf(home.path());
    const CliRun run = home.run(arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(said), run.err.constData());
    std::map<QString, QByteArray> after = FilesOf(home.path());
    after.erase(zh::kKeyMarkFileName);  // the login may mark the folder
    QCOMPARE(after, before);
}

// After a conversion, a second program folder that kept the old key file and
// a run that logged in before it write nothing: the one is told which key
// file to copy, the other to log in again.
void CliConvertTest::keyFilesOfTheOtherFormatWriteNothing()
{
    CliHome home;
    CliHome second;
    CopySealedFolder(home);
    second.writeFile(QStringLiteral("zettelhort.ovl"), home.readFile(QStringLiteral("zettelhort.ovl")));

    zh::Session earlier;
    const zh::ProgramPaths paths(home.path(QStringLiteral("zettelhort")));
    earlier.start(paths, zh::ReadSettings(paths));
    std::optional<zh::KeyFileContents> stored = earlier.readKeyFile();
    QVERIFY(stored);
    QString typed = QStringLiteral("autor");
    zh::Unlocked unlocked = earlier.unlock(*stored, typed);
    earlier.takeLogin(unlocked, *stored);
    earlier.checkKeyMarkForWrite();  // marks the folder as one of sealed documents

    QCOMPARE(home.run(Convert(1), kConvertInput).exitCode, 0);

    try {
        earlier.checkKeyMarkForWrite();
        QFAIL("a run of the old format may write");
    } catch (const zh::KeyMarkMismatchError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("melden Sie sich erneut an")),
                 qPrintable(error.text()));
    }

    const QStringList dataDir{QStringLiteral("--data-dir"), home.path()};
    const QByteArray keyFile = QDir::toNativeSeparators(home.path(QStringLiteral("zettelhort.ovl"))).toUtf8();
    second.writeFile(QStringLiteral("neu.txt"), "neu\n");
    const CliRun write =
        second.run(dataDir +
                       QStringList{QStringLiteral("write"), second.path(QStringLiteral("neu.txt")),
                                   QStringLiteral("giro")},
                   "autor\n");
    QCOMPARE(write.exitCode, 1);
    QVERIFY2(write.err.contains("Kopieren Sie die Schlüsseldatei " + keyFile), write.err.constData());
    QVERIFY(!Sealed(home.readFile(QStringLiteral("giro.vl"))));
}

// rekey of sealed documents: new passwords, a new key sequence and a new
// signing key; every document checks under the new key file.
void CliConvertTest::rekeyMakesANewSigningKey()
{
    CliHome home;
    CopySealedFolder(home);
    const std::map<QString, QByteArray> texts = Shown(home, kNames);
    const QByteArray before = home.readFile(QStringLiteral("zettelhort.ovl"));
    const CliRun rekey =
        home.run({QStringLiteral("rekey"), QStringLiteral("--yes")}, "admin\nlesen2\nautor2\nadmin2\n");
    QVERIFY2(rekey.exitCode == 0, rekey.err.constData());
    const QByteArray after = home.readFile(QStringLiteral("zettelhort.ovl"));
    QCOMPARE(after.size(), zh::kProtectedKeyFileSizeV2);
    QVERIFY(after.mid(19, 32) != before.mid(19, 32));
    QCOMPARE(FolderFormat(home), 2);
    QCOMPARE(Shown(home, kNames, "lesen2\n"), texts);
    QCOMPARE(SealedScriptVerifies(home, QStringLiteral("giro.vl"),
                                  "Girokonto \xdc"  // Windows-1252, as documents hold it
                                  "berweisung\r\nPIN Karte: 1234\r\nTAN-Liste: 17 42 99\r\n",
                                  QStringLiteral("lesen2")),
             0);
}

// SIGKILL at random moments of conversions to and fro over 30 documents:
// after each, the next login (a reader's) finishes the conversion or finds it
// not begun, the key file and the folder's mark agree, and every plain text
// is whole. ZH_CONVERT_KILLS sets the rounds.
void CliConvertTest::killedConversionIsFinishedByTheNextLogin()
{
    CliHome home;
    CopySealedFolder(home);
    QStringList names = kNames;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("doc%1").arg(i);
        home.writeFile(name + QStringLiteral(".txt"),
                       "Konto " + QByteArray::number(i * 7919) + "\nPIN " + QByteArray::number(1000 + i) +
                           "\n");
        QCOMPARE(
            home.run({QStringLiteral("import"), home.path(name + QStringLiteral(".txt")), name}, "autor\n")
                .exitCode,
            0);
        names.append(name);
    }
    const std::map<QString, QByteArray> texts = Shown(home, names);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(home.run(Convert(1), kConvertInput).exitCode, 0);
    const qint64 spanUs = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);

    const int rounds =
        qEnvironmentVariableIsSet("ZH_CONVERT_KILLS") ? qEnvironmentVariableIntValue("ZH_CONVERT_KILLS") : 4;
    const QString journal = zh::RenewalJournalPath(home.path(QStringLiteral("zettelhort.ovl")));
    int recovered = 0;
    for (int round = 0; round < rounds; ++round) {
        const int format = FolderFormat(home) == 2 ? 1 : 2;
        // Every other round waits for the journal, so that many kills fall
        // into the rewrite itself rather than into the login.
        RunAndKillAtRandom(home, Convert(format), kConvertInput, spanUs,
                           round % 2 == 1 ? journal : QString());

        const bool pending = QFile::exists(journal);
        const CliRun login = home.run({QStringLiteral("tree")}, kReader);
        QVERIFY2(login.exitCode == 0, login.err.constData());
        if (pending) {
            ++recovered;
            QVERIFY2(login.err.contains("abgeschlossen"), login.err.constData());
        }
        QVERIFY(!QFile::exists(journal));
        if (pending)
            QVERIFY(
                !QFileInfo::exists(zh::RenewalStagingFolder(home.path(QStringLiteral("zettelhort.ovl")))));
        QVERIFY(FolderFormat(home) != 0);
        QCOMPARE(Shown(home, names), texts);
    }
    qInfo("%d kills, %d of them during a conversion that the next login finished", rounds, recovered);
}

QTEST_GUILESS_MAIN(CliConvertTest)
#include "tst_cli_convert.moc"
