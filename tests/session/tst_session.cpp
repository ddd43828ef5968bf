// The run's state and operations without a window: the typed-password rule
// and the login, the data folder rule, the search's entries, showing and
// encrypting a document, the key mark checks and the renewal of the key.

#include "access/key_file.h"
#include "documents/key_mark.h"
#include "platform/file_error.h"
#include "session/session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zh;

namespace {

// Drives Session in a temporary program folder with real key files, catalogues and documents.
// Before each test, init() installs a fresh Session that points there. A full login goes from
// readKeyFile through unlock to takeLogin, which hands role, key sequence and key file digest to
// the session; encrypt and showDocument then work with that sequence. Tests that need no role
// assign the sequence directly. A failed check in WriteBytes marks the test as failed but returns
// only from this helper, so the caller goes on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void typedPasswordIsStoredAsWindows1252_data();
    void typedPasswordIsStoredAsWindows1252();
    void loginTakesRoleAndKeySequence();
    void dataFolderMustLieInProgramFolder();
    void newDataFolderStaysInProgramFolder_data();
    void newDataFolderStaysInProgramFolder();
    void searchEntriesFollowTheCatalogueAsRead();
    void shownDocumentRoundTrips();
    void keyMarkOfAnotherKeyIsRefused();
    void renewedKeyIsTheRunsAfterwards();

private:
    // Lives as long as the test object, so files written by one test are still there for the next;
    // init() renews the Session but not the folder.
    QTemporaryDir dir_;
    Session session_;
    QString program_;  // the program folder, with its separator
};

void SessionTest::init()
{
    QVERIFY(dir_.isValid());
    // The separator is part of the value, because file names are appended to it directly.
    program_ = QDir::toNativeSeparators(dir_.path()) + QDir::separator();
    // Qt calls init() before every test function and every data row, so role, key sequence and
    // shown document of the previous one are dropped here. The paths have to be set again after
    // this.
    session_ = Session();
    session_.ProgramFolder = program_;
    session_.KeyFile = program_ + QStringLiteral("zettelhort.ovl");
    session_.useDataFolder(dir_.path());
}

void SessionTest::typedPasswordIsStoredAsWindows1252_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("storable");
    QTest::addColumn<QByteArray>("stored");
    // In Windows-1252 "ü" is 0xFC, "ß" 0xDF and "€" 0x80. The literal is split after \xDF because
    // "e" is a hexadecimal digit and would be read as part of the escape.
    QTest::newRow("umlauts and euro") << QStringLiteral("Grüße €") << true
                                      << QByteArray("Gr\xFC\xDF"
                                                    "e \x80");
    // Must not turn into "?" and match a stored "?".
    QTest::newRow("no Windows-1252") << QStringLiteral("Ω") << false << QByteArray();
    // An empty password is a value of length 0, which is not the same as no value for text that
    // cannot be stored.
    QTest::newRow("empty") << QString() << true << QByteArray();
}

void SessionTest::typedPasswordIsStoredAsWindows1252()
{
    QFETCH(QString, typed);
    QFETCH(bool, storable);
    QFETCH(QByteArray, stored);
    const std::optional<QByteArray> result = StoredFormOfPassword(typed);
    QCOMPARE(result.has_value(), storable);
    if (storable)
        QCOMPARE(*result, stored);
}

void SessionTest::loginTakesRoleAndKeySequence()
{
    Tpass pass;
    // The position decides the role: the first password opens for reading only, the third as
    // administrator. The "?" in between would match "Ω" if the conversion replaced unknown
    // characters.
    pass.Passwords = {QByteArray("Gr\xFC\xDF"
                                 "e \x80"),
                      QByteArray("?"), QByteArray("admin")};
    WriteBytes(session_.KeyFile, PlainKeyFileBytes(pass, "Sequenz"));
    std::optional<KeyFileContents> stored = session_.readKeyFile();
    QVERIFY(stored);

    struct Case {
        QString typed;
        AccessRole role;
    };
    for (const Case& c :
         {Case{QStringLiteral("Grüße €"), AccessRole::ReadOnly}, Case{QStringLiteral("Ω"), AccessRole::None},
          Case{QStringLiteral("falsch"), AccessRole::None},
          Case{QStringLiteral("admin"), AccessRole::Administrator}}) {
        // unlock empties the text it is given, whether or not it matches, so each case passes a
        // copy of its own.
        QString typed = c.typed;
        Unlocked unlocked = session_.unlock(*stored, typed);
        QCOMPARE(unlocked.role, c.role);
        QVERIFY(typed.isEmpty());  // wiped
    }

    QString typed = QStringLiteral("admin");
    Unlocked unlocked = session_.unlock(*stored, typed);
    // takeLogin moves the key sequence out of unlocked, which is empty afterwards, and notes
    // format and digest of the key file the password was checked against.
    session_.takeLogin(unlocked, *stored);
    QCOMPARE(session_.Role, int(AccessRole::Administrator));
    QCOMPARE(session_.KeySequence.view(), QByteArrayView("Sequenz"));
    QVERIFY(unlocked.keySequence.isEmpty());
    QCOMPARE(session_.KeyFileFormatRead, KeyFileFormat::Plain);
    QCOMPARE(session_.KeyFileDigestRead, stored->digest);
    QVERIFY(session_.mayRun(Command::EditCatalogue));

    // The lock's unlock asks the key file as it is now, for the run's role only.
    QString again = QStringLiteral("admin");
    QCOMPARE(session_.checkUnlock(again), UnlockResult::Opens);
    QString lower = QStringLiteral("Grüße €");
    // This password is valid and would log in a reader, but the run belongs to the administrator,
    // so it does not open the lock.
    QCOMPARE(session_.checkUnlock(lower), UnlockResult::Refused);
    QString unstorable = QStringLiteral("Ω");
    QCOMPARE(session_.checkUnlock(unstorable), UnlockResult::Refused);
}

void SessionTest::dataFolderMustLieInProgramFolder()
{
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("daten/unten")));
    // No value means no objection. Folders at any depth below the program folder pass, and so does
    // the program folder itself.
    QVERIFY(!session_.dataFolderRefusal(dir_.filePath(QStringLiteral("daten/unten"))));
    QVERIFY(!session_.dataFolderRefusal(dir_.path()));

    QTemporaryDir outside;
    const QString refusal = QStringLiteral("Das Datenverzeichnis muss in %1 liegen.").arg(program_);
    QCOMPARE(session_.dataFolderRefusal(outside.path()), refusal);
    // A folder that does not exist is refused with the same text, although its path would lie
    // inside.
    QCOMPARE(session_.dataFolderRefusal(dir_.filePath(QStringLiteral("fehlt"))), refusal);
    // A link inside that leads outside is outside.
    QVERIFY(QFile::link(outside.path(), dir_.filePath(QStringLiteral("weg"))));
    QCOMPARE(session_.dataFolderRefusal(dir_.filePath(QStringLiteral("weg"))), refusal);

    session_.useDataFolder(dir_.filePath(QStringLiteral("daten")));
    // The folder was passed without a closing separator and gets one here, so that names such as
    // the catalogue's can be appended directly.
    QCOMPARE(session_.DataDir, program_ + QStringLiteral("daten") + QDir::separator());
    QCOMPARE(session_.CatalogueFile, session_.DataDir + QStringLiteral("content.txt"));
}

void SessionTest::newDataFolderStaysInProgramFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("made");  // relative to the program folder; empty: refused
    QTest::newRow("plain") << "neu"
                           << "neu";
    QTest::newRow("below an existing one") << "da/neu"
                                           << "da/neu";
    // A backslash counts as a separator too, so this is "neu" below the existing "da" and not one
    // folder with an odd name.
    QTest::newRow("backslashes") << "da\\neu"
                                 << "da/neu";
    // Only the last part of the path may be new; its parent has to exist already.
    QTest::newRow("parent missing") << "fehlt/neu"
                                    << "";
    QTest::newRow("up and out") << "../neu"
                                << "";
    // Neither "." nor the empty text in the next row names a new folder, so both are refused.
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("empty") << ""
                           << "";
}

void SessionTest::newDataFolderStaysInProgramFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, made);
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("da")));
    const std::optional<QString> folder = session_.newDataFolderPath(typed);
    // Refusal appears as an empty string on both sides, since value_or turns a missing path into
    // one.
    QCOMPARE(folder.value_or(QString()), made.isEmpty() ? QString() : program_ + made);
}

void SessionTest::searchEntriesFollowTheCatalogueAsRead()
{
    // Three headings with two, no and one entry, so 2 + 0 + 1 = 3 search entries are expected. The
    // middle one shows that a heading without entries adds nothing.
    WriteBytes(session_.CatalogueFile,
               "[A]\r\nRoot=Konten\r\n0b=Giro\r\n0d=giro.vl\r\n1b=Karten\r\n1d=karte*\r\n"
               "[B]\r\nRoot=Leer\r\n[C]\r\nRoot=Zugang\r\n0b=Mail\r\n0d=mail.vl\r\n");
    const Catalogue& catalogue = session_.loadCatalogue();
    QVERIFY(catalogue.unreadable.isEmpty());
    const SearchEntries found = session_.searchEntries();
    QCOMPARE(found.entries.size(), std::size_t(3));
    QCOMPARE(found.places.size(), std::size_t(3));
    // Headings and entries sorted by caption, as the tree shows them.
    const std::vector<std::pair<int, int>> places{{0, 0}, {0, 1}, {2, 0}};
    // Each pair gives the index of the heading and of the entry below it, in step with
    // found.entries. The last is {2, 0} because the empty heading still occupies index 1.
    QCOMPARE(found.places, places);
    QCOMPARE(found.entries[1].caption, QByteArray("Karten"));
    // The star is passed on as it stands in the catalogue and is not resolved to file names here.
    QCOMPARE(found.entries[1].file, QByteArray("karte*"));
    QCOMPARE(found.entries[2].heading, QByteArray("Zugang"));
}

void SessionTest::shownDocumentRoundTrips()
{
    // Set directly, without a login. encrypt and showDocument both use this sequence, so it must
    // be in place before either is called.
    session_.KeySequence.assign("Sequenz");
    const QString path = session_.documentPath(QStringLiteral("giro.vl"));
    WriteBytes(path, session_.encrypt(DocumentText{{"Zeile 1", "Gr\xFC\xDF"}, true}));
    const std::optional<QString> found = session_.findDocument(QStringLiteral("giro.vl"));
    QCOMPARE(found.value_or(QString()), path);
    QVERIFY(!session_.findDocument(QStringLiteral("fehlt.vl")));

    const ReadDocument shown = session_.showDocument(path);
    QCOMPARE(shown.text.lineCount(), std::size_t(2));
    QCOMPARE(shown.text.line(1), std::string_view("Gr\xFC\xDF"));
    // Showing a document also changes the session: it keeps the path and the stamp belonging to
    // the text just read.
    QCOMPARE(session_.CurrentFile, path);
    QVERIFY(SameStamp(session_.ShownStamp, shown.stamp));

    // What cannot be read is thrown, never shown as empty.
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("ordner.vl")));
    // A folder exists under a document's name but has no content to read, which forces the error
    // without any change of access rights.
    QVERIFY_THROWS_EXCEPTION(FileError, session_.showDocument(dir_.filePath(QStringLiteral("ordner.vl"))));
}

void SessionTest::keyMarkOfAnotherKeyIsRefused()
{
    session_.KeySequence.assign("Sequenz");
    session_.checkKeyMark();          // no mark yet: passes
    session_.checkKeyMarkForWrite();  // and the first write marks the folder
    QVERIFY(ReadKeyMark(session_.DataDir));

    // The copy keeps the same data folder and therefore meets the same mark; only its key sequence
    // differs.
    Session other = session_;
    other.KeySequence.assign("andere");
    QVERIFY_THROWS_EXCEPTION(KeyMarkMismatchError, other.checkKeyMark());
    // The write check sets a mark where there is none, as above, but where the mark belongs to
    // another key it throws.
    QVERIFY_THROWS_EXCEPTION(KeyMarkMismatchError, other.checkKeyMarkForWrite());
}

void SessionTest::renewedKeyIsTheRunsAfterwards()
{
    Tpass pass;
    pass.Passwords = {QByteArray("lesen"), QByteArray("autor"), QByteArray("admin")};
    WriteBytes(session_.KeyFile, PlainKeyFileBytes(pass, "alt"));
    std::optional<KeyFileContents> stored = session_.readKeyFile();
    QVERIFY(stored);
    QString typed = QStringLiteral("admin");
    Unlocked unlocked = session_.unlock(*stored, typed);
    // A complete login, so that the session also holds the key file's digest, which the renewal
    // has to bring up to date.
    session_.takeLogin(unlocked, *stored);
    const QString path = session_.documentPath(QStringLiteral("giro.vl"));
    WriteBytes(path, session_.encrypt(DocumentText{{"Konto"}}));

    // Planned while session and document still use "alt". The survey counts what this key can
    // read, here the one document just written, and the plan supplies the request for renewKey.
    const KeyRenewalPlan plan = session_.planKeyRenewal();
    QCOMPARE(plan.survey.readable.size(), 1);
    Tpass renewed;
    renewed.Passwords = {QByteArray("neu1"), QByteArray("neu2"), QByteArray("neu3")};
    session_.renewKey(plan.request(false), renewed);

    // The test passes in new passwords but no new sequence, so it can only demand that the result
    // differs from the old one.
    QVERIFY(session_.KeySequence.view() != QByteArrayView("alt"));
    // The session must hold the digest of the key file as rewritten, no longer the one noted at
    // login.
    QCOMPARE(session_.KeyFileDigestRead, KeyFileDigest(session_.KeyFile).value_or(QByteArray()));
    // Written with "alt" and now read with the new sequence, so the renewal has encrypted the
    // document again under the same path.
    QCOMPARE(session_.showDocument(path).text.line(0), std::string_view("Konto"));
    std::optional<KeyFileContents> now = session_.readKeyFile();
    QVERIFY(now);
    // Key file and session must agree on the sequence, or the next login would get a key that
    // cannot open the renewed documents.
    QCOMPARE(now->keySequence, session_.KeySequence.view().toByteArray());
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
