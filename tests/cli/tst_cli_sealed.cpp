// zettelhort-cli in a folder of the sealed format: the committed folder that a
// script made from docs/document-format.md shown, renamed and damaged
// documents, documents of lines and empty files refused, and what import and
// write seal checked by that script.

#include "sealed_home.h"

#include "crypto/document.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// The committed folder itself, its path set by the build. Tests work on a copy; only
// unprotectRefusesVersion2 reads from here directly, to compare.
const QString kFolder = QStringLiteral(ZH_SEALED_FOLDER);
const QByteArray kReader = "lesen\n";
const QByteArray kAuthor = "autor\n";

// A file that can't be opened gives an empty array, so a missing file shows up as a failed
// comparison with a document's bytes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the one
// it is named after. Each test makes its own home and copy of the folder, so damage done in one
// doesn't reach the next.
class CliSealedTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheCommittedFolder();
    void refusesWhatDoesNotCheck_data();
    void refusesWhatDoesNotCheck();
    void renamedByHandIsShownWithANote();
    void importAndWriteSeal();
    void searchSkipsAndCountsDamaged();
    void unprotectRefusesVersion2();
    void passwdKeepsVersion2();
};

void CliSealedTest::showsTheCommittedFolder()
{
    CliHome home;
    CopySealedFolder(home);
    const CliRun giro = home.run({QStringLiteral("show"), QStringLiteral("giro")}, kReader);
    QCOMPARE(giro.exitCode, 0);
    QCOMPARE(giro.out, QByteArray("Girokonto Überweisung\nPIN Karte: 1234\nTAN-Liste: 17 42 99\n"));
    // With --raw the bytes come out unconverted: ü is the single byte FC, where giro above was
    // printed as UTF-8, and no line break is added at the end.
    const CliRun raw =
        home.run({QStringLiteral("show"), QStringLiteral("karte1"), QStringLiteral("--raw")}, kReader);
    QCOMPARE(raw.exitCode, 0);
    QCOMPARE(raw.out, QByteArray("Kreditkarte 4000 1234 5678 9010, g\xfcltig bis 12/29"));
    // An empty document that is properly sealed succeeds with no output, unlike the empty file in
    // refusesWhatDoesNotCheck.
    const CliRun empty = home.run({QStringLiteral("show"), QStringLiteral("leer")}, kReader);
    QCOMPARE(empty.exitCode, 0);
    QCOMPARE(empty.out, QByteArray());
}

// A changed byte, a document of lines (a downgrade) and an empty file (a
// document cut to nothing): the damaged-file message and exit code 1.
void CliSealedTest::refusesWhatDoesNotCheck_data()
{
    QTest::addColumn<int>("flip");  // the byte of giro.vl flipped; -1 a document of lines, -2 an empty file
    // The test expects the same message for each row, so only the row name says which part is hit;
    // check the offsets again when the committed giro.vl changes.
    QTest::newRow("name") << 35;
    QTest::newRow("text") << 60;
    QTest::newRow("signature") << 170;
    QTest::newRow("document of lines") << -1;
    QTest::newRow("empty file") << -2;
}

void CliSealedTest::refusesWhatDoesNotCheck()
{
    QFETCH(int, flip);
    CliHome home;
    CopySealedFolder(home);
    QByteArray bytes = home.readFile(QStringLiteral("giro.vl"));
    // The XOR changes one bit and keeps the size. Row -1 puts in a document of lines whose PIN
    // ends in 9 instead of 4, so its text could not be mistaken for the sealed one.
    if (flip >= 0)
        bytes[flip] = char(bytes[flip] ^ 0x01);
    else if (flip == -1)
        bytes = QByteArray::fromStdString(
            zh::EncryptPlainText("PIN Karte: 1239\r\n", "Sequenz des versiegelten Ordners \x01\xfe\xe4"));
    else
        bytes.clear();
    home.writeFile(QStringLiteral("giro.vl"), bytes);
    const CliRun run = home.run({QStringLiteral("show"), QStringLiteral("giro")}, kReader);
    QCOMPARE(run.exitCode, 1);
    // Standard output must stay empty: text from a document that fails the check isn't shown, not
    // even in part.
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("ist beschädigt oder wurde verändert"), run.err.constData());
}

void CliSealedTest::renamedByHandIsShownWithANote()
{
    CliHome home;
    CopySealedFolder(home);
    QVERIFY(QFile::rename(home.path(QStringLiteral("karte1.vl")), home.path(QStringLiteral("karte2.vl"))));
    const CliRun run = home.run({QStringLiteral("show"), QStringLiteral("karte2")}, kReader);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.startsWith("Kreditkarte"));
    QVERIFY2(run.err.contains("unter dem Namen \"karte1.vl\" gespeichert"), run.err.constData());
}

void CliSealedTest::importAndWriteSeal()
{
    CliHome home;
    CopySealedFolder(home);
    home.writeFile(QStringLiteral("neu.txt"), "Neue Zeile\nPIN 0000\n");
    QCOMPARE(home.run({QStringLiteral("import"), home.path(QStringLiteral("neu.txt")), QStringLiteral("neu")},
                      kAuthor)
                 .exitCode,
             0);
    // The script checks independently of the program that import sealed the text with each \n
    // turned into \r\n, here 20 bytes into 22.
    QCOMPARE(SealedScriptVerifies(home, QStringLiteral("neu.vl"), "Neue Zeile\r\nPIN 0000\r\n"), 0);

    home.writeFile(QStringLiteral("text.txt"), "Girokonto neu\n");
    const CliRun write = home.run(
        {QStringLiteral("write"), home.path(QStringLiteral("text.txt")), QStringLiteral("giro")}, kAuthor);
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(SealedScriptVerifies(home, QStringLiteral("giro.vl"), "Girokonto neu\r\n"), 0);
    // Read back with the reading password, the \r\n of the document becomes \n again.
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, kReader).out,
             QByteArray("Girokonto neu\n"));
}

void CliSealedTest::searchSkipsAndCountsDamaged()
{
    CliHome home;
    CopySealedFolder(home);
    CliRun run = home.run({QStringLiteral("search"), QStringLiteral("1234")}, kReader);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count('\n'), 2);  // giro.vl and karte1.vl
    QVERIFY(run.out.contains("giro.vl\t2\tPIN Karte: 1234"));

    QByteArray bytes = home.readFile(QStringLiteral("karte1.vl"));
    bytes[60] = char(bytes[60] ^ 0x01);
    home.writeFile(QStringLiteral("karte1.vl"), bytes);
    run = home.run({QStringLiteral("search"), QStringLiteral("1234")}, kReader);
    // A damaged document doesn't make the search fail; the hit in giro.vl remains, and the skipped
    // one is only counted on standard error.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count('\n'), 1);
    QVERIFY2(run.err.contains("1 Dokument wurde übersprungen"), run.err.constData());
}

// unprotect would write a plain key file, which cannot carry the signing key:
// refused, nothing written, and the way back named. protect finds the file
// protected already.
void CliSealedTest::unprotectRefusesVersion2()
{
    CliHome home;
    CopySealedFolder(home);
    const QByteArray keyFile = home.readFile(QStringLiteral("zettelhort.ovl"));
    const struct {
        const char* command;
        const char* said;
    } cases[] = {{"unprotect", "convert --format 1"}, {"protect", "schon geschützt"}};
    for (const auto& c : cases) {
        QStringList arguments{QLatin1String(c.command)};
        // --yes answers the confirmation beforehand, so that the refusal can't come from an
        // unanswered question.
        if (arguments.front() != u"protect")
            arguments.append(QStringLiteral("--yes"));
        const CliRun run = home.run(arguments, "admin\nneu1\nneu2\nneu3\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(c.said), run.err.constData());
    }
    // The key file is the same byte for byte after both commands, and giro.vl still equals the
    // committed one, so neither was converted on the way to the refusal.
    QCOMPARE(home.readFile(QStringLiteral("zettelhort.ovl")), keyFile);
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), ReadAll(kFolder + QStringLiteral("/giro.vl")));
}

// passwd keeps the version and the signing key: the documents still check,
// the new author password signs, the old passwords open nothing.
void CliSealedTest::passwdKeepsVersion2()
{
    CliHome home;
    CopySealedFolder(home);
    const QByteArray before = home.readFile(QStringLiteral("zettelhort.ovl"));
    // The current administrator password, then the new ones for reading, author and administrator.
    const CliRun passwd = home.run({QStringLiteral("passwd")}, "adxni\nsgtsx9\nzxklt5\nyowcv1\n");
    QVERIFY2(passwd.exitCode == 0, passwd.err.constData());
    const QByteArray after = home.readFile(QStringLiteral("zettelhort.ovl"));
    QCOMPARE(after.size(), 1067);
    QCOMPARE(after.mid(6, 1), QByteArray(1, '\x02'));
    // Bytes 18 to 50. A new signing key here would make the documents signed under the old one
    // fail their check.
    QCOMPARE(after.mid(18, 33), before.mid(18, 33));  // format and signing public key
    // Exit code 3 means a wrong password, where a damaged document gives 1.
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, "lesen\n").exitCode, 3);
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, "lesen2\n").exitCode, 0);
    home.writeFile(QStringLiteral("text.txt"), "nach dem Wechsel\n");
    QCOMPARE(
        home.run({QStringLiteral("write"), home.path(QStringLiteral("text.txt")), QStringLiteral("giro")},
                 "autor2\n")
            .exitCode,
        0);
    QCOMPARE(home.run({QStringLiteral("show"), QStringLiteral("giro")}, "lesen2\n").out,
             QByteArray("nach dem Wechsel\n"));
}

QTEST_GUILESS_MAIN(CliSealedTest)
#include "tst_cli_sealed.moc"
