// zettelhort-cli changing documents and the catalogue: write, show --digest,
// entry and heading. Roles, refusals, locks, backups and exit codes, and the
// changes refused because the file no longer holds what the command was told.

#include "cli_home.h"

#include "catalogue/catalogue.h"
#include "documents/edit_lock.h"
#include "platform/backups.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtTest>

namespace {

// Each section is a heading under its letter: Root is the caption, and for entry n the key nb
// holds the caption and nd the document, which may be a wildcard. Two headings share the caption
// Banken so that naming it is ambiguous. Entries and headings are deliberately not in alphabetical
// order, which lets the tests tell stored numbers from the order shown.
const QByteArray kCatalogue = QByteArray("[A]\r\nRoot=Internet\r\n0b=Mail\r\n0d=mail.vl\r\n"
                                         "[B]\r\nRoot=Banken\r\n0b=Karten\r\n0d=karte*\r\n1b=Girokonto\r\n"
                                         "1d=giro.vl\r\n2b=Depot\r\n2d=depot.vl\r\n"
                                         "[C]\r\nRoot=Banken\r\n0b=Alt\r\n0d=alt.vl\r\n");

// The folder most tests here start from. prepare must have returned true before anything else is
// used; of the documents the catalogue lists, it creates giro.vl alone.
struct ChangesHome : CliHome {
    bool prepare()
    {
        // init comes first, because writeDocument encrypts with the key sequence from the key file
        // that init creates.
        if (!isValid() || !init())
            return false;
        writeDocument(QStringLiteral("giro.vl"), zh::DocumentText{{"alt"}, true});
        // This and the other fixture files are written directly, without the program, so no backup
        // exists when a test starts and each one found later comes from the command under test.
        writeFile(QStringLiteral("content.txt"), kCatalogue);
        writeFile(QStringLiteral("neu.txt"), "Konto M\xC3\xBCller\nPIN 5 \xE2\x82\xAC\n");
        return true;
    }
    // Hashes the stored, encrypted bytes and not the text, as the program's own digest does. The
    // result is 40 lower-case hex digits.
    QByteArray digestOf(const QString& name) const
    {
        return QCryptographicHash::hash(readFile(name), QCryptographicHash::Sha1).toHex();
    }
    QStringList backupsOf(const QString& name) const
    {
        QStringList paths;
        for (const zh::Backup& backup : zh::ListBackups(path(zh::kBackupFolderName), name))
            paths.append(backup.path);
        return paths;
    }
    // The catalogue as `tree --numbers` shows it.
    QByteArray tree() const { return runAs(1, {QStringLiteral("tree"), QStringLiteral("--numbers")}).out; }
};

// What neu.txt must become in a document: one byte per character in Windows-1252, so "ü" is FC
// instead of C3 BC and "€" is 80 instead of E2 82 AC.
const zh::DocumentText kNewText{{"Konto M\xFCller", "PIN 5 \x80"}, true};

// The words are decoded as UTF-8, so a literal with escapes such as \xC3\xBC arrives as the one
// character "ü".
QStringList Args(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

}  // namespace

class CliChangesTest : public QObject {
    Q_OBJECT

private slots:
    void writeReplacesTheTextKeepingABackup_data();
    void writeReplacesTheTextKeepingABackup();
    void writeRefuses_data();
    void writeRefuses();
    void writeHonoursEditingLocks();
    void digestNamesTheVersionThatWriteReplaces();

    void catalogueChanges();
    void catalogueRefuses_data();
    void catalogueRefuses();
    void headingAddWhenAllLettersAreTaken();

    void conflictCopiesMarkedAndResolved();
};

void CliChangesTest::writeReplacesTheTextKeepingABackup_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");  // after the password line
    QTest::addColumn<zh::DocumentText>("text");

    // The name comes without its ending, which the program adds: giro means giro.vl. No input
    // follows the password line.
    QTest::newRow("UTF-8 file") << Args({"write", "neu.txt", "giro"}) << QByteArray() << kNewText;
    // With "-" the text is what follows the password line on standard input; the password itself
    // must not end up in the document.
    QTest::newRow("standard input, name with .vl")
        << Args({"write", "-", "giro.vl"}) << QByteArray("Konto M\xC3\xBCller\nPIN 5 \xE2\x82\xAC\n")
        << kNewText;
    // Byte 81 stands for no character in Windows-1252 and is no UTF-8 either, yet with --raw it is
    // stored as it came. The missing break after "z" is kept as well, hence false.
    QTest::newRow("Windows-1252 from standard input")
        << Args({"write", "--raw", "-", "giro"}) << QByteArray("x\x81y\r\nz")
        << zh::DocumentText{{"x\x81y", "z"}, false};
}

void CliChangesTest::writeReplacesTheTextKeepingABackup()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(zh::DocumentText, text);
    ChangesHome home;
    QVERIFY(home.prepare());
    // Taken before the command runs, since the backup is compared with the encrypted bytes and not
    // with the text in them.
    const QByteArray before = home.readFile(QStringLiteral("giro.vl"));

    const CliRun run = home.runAs(2, arguments, input);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(home.readDocument(QStringLiteral("giro.vl")), text);
    // The version replaced, byte for byte, in Sicherung.
    const QStringList backups = home.backupsOf(QStringLiteral("giro.vl"));
    QCOMPARE(backups.size(), 1);
    QFile backup(backups.first());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), before);
    // The source is only read: write must not move or remove it.
    QVERIFY(QFile::exists(home.path(QStringLiteral("neu.txt"))));
}

// The exit codes in these rows tell the reasons apart: 3 for a role without the right, 2 for a
// malformed option, 1 for a command that was understood but cannot be carried out.
void CliChangesTest::writeRefuses_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("read only") << 1 << Args({"write", "neu.txt", "giro"}) << QByteArray() << 3
                               << QByteArray("Angemeldet als: Nur lesen");
    QTest::newRow("missing document") << 2 << Args({"write", "neu.txt", "konto"}) << QByteArray() << 1
                                      << QByteArray("konto.vl existiert nicht; neu anlegen mit import.");
    QTest::newRow("outside the data folder") << 2 << Args({"write", "neu.txt", "../giro"}) << QByteArray()
                                             << 1 << QByteArray("\"../giro\" ist kein Dokumentname");
    // The ending is added before the name is checked, so the message shows "gi*.vl" and not what
    // was typed.
    QTest::newRow("a wildcard") << 2 << Args({"write", "neu.txt", "gi*"}) << QByteArray() << 1
                                << QByteArray("Der Name \"gi*.vl\"");
    QTest::newRow("no UTF-8 on standard input")
        << 2 << Args({"write", "-", "giro"}) << QByteArray("M\xFCller\n") << 1
        << QByteArray("Die Datei (Standardeingabe) ist kein UTF-8-Text; Windows-1252-Bytes liest --raw.");
    QTest::newRow("a character outside Windows-1252")
        << 2 << Args({"write", "-", "giro"}) << QByteArray("eins\nzwei \xE2\x9C\x93\n") << 1
        << QByteArray("(U+2713) in Zeile 2 der Datei (Standardeingabe)");
    // Forty hex digits in mixed case are a valid digest, so the command gets as far as comparing
    // it with the file, and fails there.
    QTest::newRow("another version expected")
        << 2
        << Args({"write", "neu.txt", "giro", "--expect-digest", "0123456789abcdef0123456789ABCDEF01234567"})
        << QByteArray() << 1
        << QByteArray("giro.vl wurde inzwischen anderswo geändert oder gelöscht; nichts "
                      "wurde geschrieben.");
    // Four digits can name no version. This is an error in the command line and so has exit code
    // 2, unlike the digest that merely does not match.
    QTest::newRow("no digest") << 2 << Args({"write", "neu.txt", "giro", "--expect-digest", "0123"})
                               << QByteArray() << 2 << QByteArray("40 Hexadezimalziffern");
    QTest::newRow("a missing source") << 2 << Args({"write", "fehlt.txt", "giro"}) << QByteArray() << 1
                                      << QByteArray("fehlt.txt kann nicht geöffnet werden");
}

void CliChangesTest::writeRefuses()
{
    QFETCH(int, role);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    ChangesHome home;
    QVERIFY(home.prepare());
    const QByteArray before = home.readFile(QStringLiteral("giro.vl"));

    const CliRun run = home.runAs(role, arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), run.err.constData());
    // A refused write must leave the stored bytes alone and make no backup either; a backup would
    // show that the command had begun to replace the file.
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), before);
    QVERIFY(home.backupsOf({}).isEmpty());
}

// Held by a window (here this test process): no write, whatever the text.
// A lock whose holder is gone does not stop it.
void CliChangesTest::writeHonoursEditingLocks()
{
    ChangesHome home;
    QVERIFY(home.prepare());
    const QString document = home.path(QStringLiteral("giro.vl"));
    const QByteArray before = home.readFile(QStringLiteral("giro.vl"));
    {
        // The lock lasts until the end of this block. Its holder is the test process, which is
        // alive, so the program may not take the lock for a stale one.
        auto taken = zh::AcquireEditLock(document, false);
        QVERIFY(std::holds_alternative<zh::EditLock>(taken));
        const CliRun run = home.runAs(2, Args({"write", "neu.txt", "giro"}));
        QCOMPARE(run.exitCode, 1);
        // The expected message is built from the lock file itself, because the user and host named
        // in it depend on the machine running the test.
        QCOMPARE(run.err.trimmed(),
                 "zettelhort-cli: " + zh::EditLockedMessage(document, *zh::ReadEditLock(document)).toUtf8());
        QCOMPARE(home.readFile(QStringLiteral("giro.vl")), before);
    }
    // A lock as a crashed window leaves it. The host is this one, so the program can look for the
    // process, and 2147483600 lies far above the numbers Linux gives out. The time is the present,
    // so age cannot be why the lock is passed over. Only the file name is passed on, since
    // writeFile adds the folder.
    home.writeFile(QFileInfo(zh::EditLockPath(document)).fileName(),
                   "user=anna\nhost=" + QSysInfo::machineHostName().toUtf8() + "\npid=2147483600\nsince=" +
                       QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "\n");
    const CliRun run = home.runAs(2, Args({"write", "neu.txt", "giro"}));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(home.readDocument(QStringLiteral("giro.vl")), kNewText);
    // The write's own lock is gone again, and the stale one with it.
    QVERIFY(!QFile::exists(zh::EditLockPath(document)));
}

// A script reads a version with its digest and writes only over that version:
// a second write based on the same reading is refused, and the first one stays.
void CliChangesTest::digestNamesTheVersionThatWriteReplaces()
{
    ChangesHome home;
    QVERIFY(home.prepare());
    const QByteArray stored = home.digestOf(QStringLiteral("giro.vl"));

    // With --digest the text stays alone on standard output and the digest goes to standard error,
    // so a script can redirect the text unchanged. With --digest-only the digest takes the place
    // of the text on standard output.
    const CliRun shown = home.runAs(1, Args({"show", "giro", "--digest"}));
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out, QByteArray("alt\n"));
    QCOMPARE(shown.err, stored + '\n');
    const CliRun alone = home.runAs(1, Args({"show", "giro", "--digest-only"}));
    QCOMPARE(alone.out, stored + '\n');
    QVERIFY(alone.err.isEmpty());

    const QString digest = QString::fromLatin1(stored.toUpper());  // either case
    const CliRun first = home.runAs(
        2, Args({"write", "-", "giro"}) + QStringList{QStringLiteral("--expect-digest"), digest}, "erste\n");
    QVERIFY2(first.exitCode == 0, first.err.constData());
    // The same digest as before, but the first write has changed the stored bytes, so it no longer
    // names the current version. The document must keep "erste".
    const CliRun second = home.runAs(
        2, Args({"write", "-", "giro"}) + QStringList{QStringLiteral("--expect-digest"), digest}, "zweite\n");
    QCOMPARE(second.exitCode, 1);
    QVERIFY(second.err.contains("wurde inzwischen anderswo geändert"));
    QCOMPARE(home.readDocument(QStringLiteral("giro.vl")), (zh::DocumentText{{"erste"}, true}));
    // After the write the program reports the digest of the new bytes, which a script could pass
    // on to its next write.
    QCOMPARE(home.runAs(1, Args({"show", "giro", "--digest-only"})).out,
             home.digestOf(QStringLiteral("giro.vl")) + '\n');
}

// One run of changes as a script makes them, each checked against what it
// names; entry numbers move on a delete, and a change based on the old number
// is refused.
void CliChangesTest::catalogueChanges()
{
    ChangesHome home;
    QVERIFY(home.prepare());
    // Runs a change as author and returns what it prints. A failure is only logged here; it shows
    // up in the comparisons that follow.
    const auto ok = [&](const QStringList& arguments) {
        const CliRun run = home.runAs(2, arguments);
        if (run.exitCode != 0)
            qWarning("%s", run.err.constData());
        return run.out;
    };
    // The letter of a removed heading is taken again first.
    ok(Args({"heading", "remove", "C", "--yes"}));
    // The new heading's letter is printed, so a script can go on with it. C was freed by the
    // removal just before.
    QCOMPARE(ok(Args({"heading", "add", "B\xC3\xBCro"})), QByteArray("C\n"));
    // The heading is named by its caption here and by its letter in the next line; both reach C.
    // Each add prints the new entry's number, counted from 0 within the heading.
    QCOMPARE(ok(Args({"entry", "add", "B\xC3\xBCro", "Notizen \xE2\x82\xAC", "notiz*"})), QByteArray("0\n"));
    QCOMPARE(ok(Args({"entry", "add", "C", "Mappe", "mappe.vl"})), QByteArray("1\n"));
    ok(Args({"entry", "rename", "Internet", "0", "E-Mail", "--caption", "Mail"}));
    ok(Args({"heading", "rename", "C", "Akten"}));
    // Karten (0) goes; Depot (2), the last, moves into its place.
    ok(Args({"entry", "remove", "B", "0", "--caption", "Karten"}));
    // Under B, 0 is now Depot and 1 Girokonto, so number 2 no longer exists. The caption given
    // with it makes the command stop instead of changing some other entry.
    const CliRun stale = home.runAs(2, Args({"entry", "rename", "B", "2", "Aktien", "--caption", "Depot"}));
    QCOMPARE(stale.exitCode, 1);
    QVERIFY2(stale.err.contains("Der Katalog wurde inzwischen anderswo geändert: Eintrag 2 der Überschrift B "
                                "heißt nicht \"Depot\". Nichts wurde geändert"),
             stale.err.constData());
    // The same change with the number Depot has now, which goes through.
    ok(Args({"entry", "rename", "B", "0", "Aktien", "--caption", "Depot"}));

    // Headings and entries are shown sorted by caption, while the numbers are those in the file;
    // that is why 1 stands before 0 under C. A fixed name such as mappe.vl is listed even though
    // no such file exists, but the wildcard notiz* matches nothing and gives no line.
    QCOMPARE(home.tree(),
             QByteArray("C: Akten\n"
                        "  1: Mappe\n"
                        "    mappe.vl\n"
                        "  0: Notizen \xE2\x82\xAC\n"
                        "B: Banken\n"
                        "  0: Aktien\n"
                        "    depot.vl\n"
                        "  1: Girokonto\n"
                        "    giro.vl\n"
                        "A: Internet\n"
                        "  0: E-Mail\n"
                        "    mail.vl\n"));
    // Stored in Windows-1252, the document as typed.
    const QByteArray stored = home.readFile(QStringLiteral("content.txt"));
    // The euro sign is the single byte 80 in the file, and the wildcard is stored as a pattern
    // instead of the names it matches.
    QVERIFY(stored.contains("0b=Notizen \x80\r\n") && stored.contains("0d=notiz*\r\n"));
    // One backup before each change, as many as the settings keep.
    QCOMPARE(home.backupsOf(QStringLiteral("content.txt")).size(), zh::kDefaultBackupsKept);
}

// Here 2 is the code for arguments that cannot be right with this catalogue or at all, 1 for a
// number and caption that do not fit together, as happens when the catalogue has changed since it
// was read.
void CliChangesTest::catalogueRefuses_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("read only") << 1 << Args({"heading", "add", "Neu"}) << 3
                               << QByteArray("Angemeldet als: Nur lesen");
    // The caption fits B and C. The command does not pick one but lists both with their letters.
    QTest::newRow("two headings of that caption")
        << 2 << Args({"entry", "add", "Banken", "X", "x.vl"}) << 2
        << QByteArray("Mehrere Überschriften heißen \"Banken\": B (Banken), C (Banken); geben Sie den "
                      "Buchstaben an");
    // The message offers the headings in the order of tree, by caption, and not by letter: B and C
    // come before A.
    QTest::newRow("no heading of that caption") << 2 << Args({"heading", "rename", "Post", "Briefe"}) << 2
                                                << QByteArray("Keine Überschrift heißt \"Post\"; es gibt: B "
                                                              "(Banken), C (Banken), A (Internet)");
    QTest::newRow("a letter with no heading")
        << 2 << Args({"heading", "remove", "Q", "--yes"}) << 2 << QByteArray("Keine Überschrift heißt \"Q\"");
    QTest::newRow("an empty caption") << 2 << Args({"entry", "add", "A", "", "x.vl"}) << 2
                                      << QByteArray("Die Beschreibung darf nicht leer sein!");
    QTest::newRow("a line break") << 2 << Args({"entry", "rename", "A", "0", "a\nb", "--caption", "Mail"})
                                  << 2 << QByteArray("Beschreibung darf keinen Zeilenumbruch enthalten!");
    // A lone CR counts as a line break too; in the catalogue, where each value fills one line, it
    // would cut the name in two.
    QTest::newRow("a line break in the document") << 2 << Args({"entry", "add", "A", "X", "x\r.vl"}) << 2
                                                  << QByteArray("Datei darf keinen Zeilenumbruch enthalten!");
    QTest::newRow("outside Windows-1252")
        << 2 << Args({"heading", "add", "\xE2\x9C\x93"}) << 2 << QByteArray("(U+2713) in \"Beschreibung\"");
    QTest::newRow("a heading called *")
        << 2 << Args({"heading", "add", "*"}) << 2 << QByteArray("Eine Überschrift kann nicht \"*\" heißen");
    // Numbers must be written as tree prints them, so a leading zero is refused although "01"
    // could be read as 1.
    QTest::newRow("not a number") << 2 << Args({"entry", "remove", "A", "01", "--caption", "Mail"}) << 2
                                  << QByteArray("ganze Zahl ab 0, nicht \"01\"");
    // Number 0 exists, but without the caption the command cannot tell whether it still means the
    // same entry.
    QTest::newRow("without --caption")
        << 2 << Args({"entry", "remove", "A", "0"}) << 2 << QByteArray("Es fehlt --caption");
    QTest::newRow("without an action") << 2 << Args({"entry"}) << 2 << QByteArray("Es fehlt die Aktion");
    // The number exists and the caption is well formed, but they do not belong together: exit code
    // 1, unlike the missing option above.
    QTest::newRow("another caption") << 2 << Args({"entry", "remove", "A", "0", "--caption", "Post"}) << 1
                                     << QByteArray("Eintrag 0 der Überschrift A heißt nicht \"Post\"");
    QTest::newRow("no such number") << 2 << Args({"entry", "rename", "A", "5", "X", "--caption", "Mail"}) << 1
                                    << QByteArray("Eintrag 5 der Überschrift A heißt nicht \"Mail\"");
    // The program's input is a pipe in these tests, so it cannot ask for confirmation and has to
    // refuse instead of removing without one.
    QTest::newRow("remove without a terminal or --yes")
        << 2 << Args({"heading", "remove", "A"}) << 2
        << QByteArray("ohne Terminal braucht es die Option --yes");
}

void CliChangesTest::catalogueRefuses()
{
    QFETCH(int, role);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    ChangesHome home;
    QVERIFY(home.prepare());

    const CliRun run = home.runAs(role, arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), run.err.constData());
    // The comparison is with the exact bytes of the fixture, so even rewriting the same catalogue
    // in another layout would fail.
    QCOMPARE(home.readFile(QStringLiteral("content.txt")), kCatalogue);
    QVERIFY(home.backupsOf({}).isEmpty());
}

void CliChangesTest::headingAddWhenAllLettersAreTaken()
{
    ChangesHome home;
    QVERIFY(home.prepare());
    // One heading for each letter, captioned with the letter itself: "[A]", "Root=A" and so on up
    // to Z, which makes 26 and leaves none free.
    QByteArray full;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        full += QByteArray("[") + letter + "]\r\nRoot=" + letter + "\r\n";
    home.writeFile(QStringLiteral("content.txt"), full);
    const CliRun run = home.runAs(2, Args({"heading", "add", "Neu"}));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("Es sind höchstens 26 Überschriften möglich!"), run.err.constData());
    // A script reads the new letter from standard output, so a refusal must print nothing there.
    QVERIFY(run.out.isEmpty());
    QCOMPARE(home.readFile(QStringLiteral("content.txt")), full);
}

// Copies of each name form, as sync engines leave them: marked in tree and
// search beside their original, copies no entry lists (the catalogue's too)
// under "Konfliktkopien", and resolved either way with the other version
// kept as a backup.
void CliChangesTest::conflictCopiesMarkedAndResolved()
{
    ChangesHome home;
    QVERIFY(home.prepare());
    const QString giroCopy = QStringLiteral("giro.sync-conflict-20261216-101500-FVSIXC3.vl");
    const QString karteCopy = QStringLiteral("karte1 (conflicted copy 2026-12-15 091500).vl");
    // The copy says "neu" and the original "alt", so the search below can find the word in the
    // copy alone.
    home.writeDocument(giroCopy, zh::DocumentText{{"neu"}, true});
    // This makes the wildcard karte* match a file. The copy's name fits the pattern too, but must
    // appear once, as a marked copy below its original.
    home.writeDocument(QStringLiteral("karte1.vl"), zh::DocumentText{{"eins"}, true});
    home.writeDocument(karteCopy, zh::DocumentText{{"eins, anders"}, true});
    // The original alt.vl does not exist here; its copy is still shown with the entry that lists
    // that name. The inner "(1)" and the apostrophe must not confuse the reading of the date.
    home.writeDocument(QStringLiteral("alt (pc2's conflicted copy 2026-12-14 (1)).vl"),
                       zh::DocumentText{{"a"}, true});
    // No entry lists weg.vl, so this copy has no place in the catalogue's tree and belongs in the
    // section at the end.
    home.writeDocument(QStringLiteral("weg_conflict-20261201-080000.vl"), zh::DocumentText{{"w"}, true});
    home.writeFile(QStringLiteral("content.sync-conflict-20261216-101500-FVSIXC3.txt"), "[A]\r\nRoot=X\r\n");
    home.writeFile(QStringLiteral(".sync-conflict-20261216-101500-FVSIXC3.zhkey"), "Zettelhort\n");
    // An unfinished transfer, followed by a copy of a lock file. Neither is a version anyone could
    // choose, and both must be missing from the tree below.
    home.writeFile(QStringLiteral(".syncthing.giro.vl.tmp"), "halb");
    home.writeFile(QStringLiteral(".sync-conflict-20261216-101500-FVSIXC3.zhlock-giro%2Evl"), "user=anna\n");

    QCOMPARE(
        home.tree(),
        QByteArray("B: Banken\n"
                   "  2: Depot\n"
                   "    depot.vl\n"
                   "  1: Girokonto\n"
                   "    giro.vl\n"
                   "    giro.sync-conflict-20261216-101500-FVSIXC3.vl (Konfliktkopie vom 16.12.2026)\n"
                   "  0: Karten\n"
                   "    karte1.vl\n"
                   "    karte1 (conflicted copy 2026-12-15 091500).vl (Konfliktkopie vom 15.12.2026)\n"
                   "C: Banken\n"
                   "  0: Alt\n"
                   "    alt.vl\n"
                   "    alt (pc2's conflicted copy 2026-12-14 (1)).vl (Konfliktkopie vom 14.12.2026)\n"
                   "A: Internet\n"
                   "  0: Mail\n"
                   "    mail.vl\n"
                   "Konfliktkopien\n"
                   "    .sync-conflict-20261216-101500-FVSIXC3.zhkey (Konfliktkopie vom 16.12.2026)\n"
                   "    content.sync-conflict-20261216-101500-FVSIXC3.txt (Konfliktkopie vom 16.12.2026)\n"
                   "    weg_conflict-20261201-080000.vl (Konfliktkopie vom 01.12.2026)\n"));
    // The fields are separated by tabs: caption of the entry, document with its mark, line number
    // and the line itself.
    const CliRun found = home.runAs(1, {QStringLiteral("search"), QStringLiteral("neu")});
    QCOMPARE(found.out, "Girokonto\t" + giroCopy.toUtf8() + " (Konfliktkopie vom 16.12.2026)\t1\tneu\n");

    // Read only until resolved.
    const CliRun write = home.runAs(2, {QStringLiteral("write"), QStringLiteral("neu.txt"), giroCopy});
    QCOMPARE(write.exitCode, 1);
    QVERIFY2(write.err.contains("ist eine Konfliktkopie"), write.err.constData());
    QCOMPARE(home.runAs(1, {QStringLiteral("resolve"), giroCopy, QStringLiteral("--keep-copy")}).exitCode, 3);
    // giro.vl is an original and no copy, so there is nothing to resolve: a wrong argument, exit
    // code 2. The line before is the reader's missing right, exit code 3.
    QCOMPARE(
        home.runAs(2, {QStringLiteral("resolve"), QStringLiteral("giro.vl"), QStringLiteral("--keep-copy")})
            .exitCode,
        2);

    // Both versions are read now, because resolving removes the copy's file and replaces the
    // original.
    const QByteArray giroBefore = home.readFile(QStringLiteral("giro.vl"));
    const QByteArray giroCopyBytes = home.readFile(giroCopy);
    const CliRun keptCopy =
        home.runAs(2, {QStringLiteral("resolve"), giroCopy, QStringLiteral("--keep-copy")});
    QVERIFY2(keptCopy.exitCode == 0, keptCopy.err.constData());
    // The copy's bytes are taken over as they are, without being decrypted and encrypted anew.
    QCOMPARE(home.readFile(QStringLiteral("giro.vl")), giroCopyBytes);
    const QByteArray karteBefore = home.readFile(QStringLiteral("karte1.vl"));
    const QByteArray karteCopyBytes = home.readFile(karteCopy);
    const CliRun keptOriginal =
        home.runAs(2, {QStringLiteral("resolve"), karteCopy, QStringLiteral("--keep-original")});
    QVERIFY2(keptOriginal.exitCode == 0, keptOriginal.err.constData());
    // With --keep-original the document must not change at all; only the copy is turned into a
    // backup.
    QCOMPARE(home.readFile(QStringLiteral("karte1.vl")), karteBefore);
    // The versions not kept, each a backup of its original.
    for (const auto& [name, lost] : {std::pair{QStringLiteral("giro.vl"), giroBefore},
                                     std::pair{QStringLiteral("karte1.vl"), karteCopyBytes}}) {
        const QStringList backups = home.backupsOf(name);
        // Exactly one for each: the old giro.vl after --keep-copy, and the bytes of the copy after
        // --keep-original, filed under karte1.vl and not under the copy's own name.
        QCOMPARE(backups.size(), 1);
        QFile backup(backups.first());
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), lost);
    }
    // Whichever version is kept, the copy's file goes, so the tree has no conflict left to mark
    // for these two.
    QVERIFY(!QFile::exists(home.path(giroCopy)) && !QFile::exists(home.path(karteCopy)));
    const QByteArray after = home.tree();
    QVERIFY(!after.contains(giroCopy.toUtf8()) && !after.contains(karteCopy.toUtf8()));
}

QTEST_GUILESS_MAIN(CliChangesTest)
#include "tst_cli_changes.moc"
