// A renewal of the key cut short after its journal was made: beside a
// protected key file the journal holds no key sequence in clear, nothing is
// written into the folder meanwhile, and a login with the old or the new
// passwords finishes it; a damaged journal, or a key file of neither key,
// is refused with its own message and changes nothing.

#include "access/renewed_key_file.h"
#include "access/unlock.h"
#include "crypto/document.h"
#include "documents/key_mark.h"
#include "documents/key_renewal.h"
#include "documents/key_renewal_journal.h"
#include "documents/sealed_document.h"
#include "platform/file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace zh;

namespace {

// The view borrows the bytes, so the QByteArray must outlive it. A temporary, as in
// `View(ReadAll(path))`, lives until the end of the full expression, which is enough for an
// argument; such a view must not be stored.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// The three passwords differ in their ending, so the prefix alone tells the old set ("alt") from
// the new one ("neu"). Slots count from 1; the tests log in with the password of slot 2.
Tpass Passwords(const QByteArray& prefix)
{
    Tpass pass;
    pass.slot(1) = prefix + "-lesen";
    pass.slot(2) = prefix + "-autor";
    pass.slot(3) = prefix + "-admin";
    return pass;
}

// A file that cannot be opened gives the same empty result as an empty one, so a caller that needs
// the file to exist has to check for emptiness.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncating matters where shorter bytes replace longer ones, as with the halved journal: no old
// tail stays behind. A failing QVERIFY marks the test failed but returns from this helper only;
// the caller runs on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The key sequence that `password` opens in the key file now in place.
QByteArray LogIn(const QString& keyFile, const QByteArray& password)
{
    // Without contents from `ReadKeyFile` the sequence is empty, and the tests expect the same for
    // a password that the file does not open.
    const std::optional<KeyFileContents> stored = ReadKeyFile(keyFile);
    return stored ? UnlockKeyFile(*stored, password, keyFile).keySequence : QByteArray();
}

// Handed to `RenewUntilCutShort` by reference: QVERIFY and its kin leave a function with a bare
// return, so a helper that uses them has to be void.
struct CutShort {
    std::map<QString, QByteArray> plain;  // path -> plain text
    QByteArray oldKeyFile, oldKey, newKey;
};

// Five documents and a protected key file at the least cost; the renewal
// stops (as a kill would) after its second document.
void RenewUntilCutShort(const QString& folder, CutShort& cut)
{
    const QString keyFile = folder + QStringLiteral("zettelhort.ovl");
    RenewedKeyFile first =
        MakeRenewedKeyFile(Passwords("alt"), KeyFileFormat::Protected, keyFile, kMinimumKeyDerivationCost);
    WriteAll(keyFile, first.bytes);
    cut.oldKeyFile = first.bytes;
    cut.oldKey = first.keySequence;
    KeyRenewalRequest request{keyFile, {folder}, {}, true, {}};
    for (int i = 0; i < 5; ++i) {
        const QString path = folder + QStringLiteral("doc%1.vl").arg(i);
        // For i = 2 the lines are "Konto 9422" and "PIN 1002". Each document has a text of its
        // own, so two documents mixed up by the renewal would show when the texts are compared.
        cut.plain[path] =
            "Konto " + QByteArray::number(i * 4711) + "\r\nPIN " + QByteArray::number(1000 + i) + "\r\n";
        WriteAll(path, QByteArray::fromStdString(EncryptPlainText(View(cut.plain[path]), View(cut.oldKey))));
        request.documents.append(path);
    }
    // The folder starts settled: the mark is that of the old key and no renewal is under way.
    WriteKeyMark(folder, {KeyMarkOf(cut.oldKey), keyFile, false});

    RenewedKeyFile renewed =
        MakeRenewedKeyFile(Passwords("neu"), KeyFileFormat::Protected, keyFile, kMinimumKeyDerivationCost);
    cut.newKey = renewed.keySequence;
    // The exception leaves `RenewKey` in mid-course, so the journal stays behind. The new key file
    // is in place by then: the row with the new passwords logs in without writing it first.
    request.progress = [](int done, int) {
        if (done == 2)
            throw FileError(QStringLiteral("abgebrochen"), 0);
    };
    QVERIFY_THROWS_EXCEPTION(
        FileError,
        RenewKey(request, DocumentKeys{cut.oldKey}, DocumentKeys{renewed.keySequence}, renewed.bytes));
}

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in `_data` supplies the rows for the test
// of the same name, which then runs once for each row.
class KeyRenewalTest : public QObject {
    Q_OBJECT

private slots:
    void cutShortRenewalIsFinishedByEitherLogin_data();
    void cutShortRenewalIsFinishedByEitherLogin();
    void unfinishableJournalChangesNothing_data();
    void unfinishableJournalChangesNothing();
    void cutShortConversionIsFinished_data();
    void cutShortConversionIsFinished();
};

void KeyRenewalTest::cutShortRenewalIsFinishedByEitherLogin_data()
{
    QTest::addColumn<bool>("oldKeyFileInPlace");
    // The old key file is still in place when the kill came before the new
    // one was written; the old passwords log in then.
    QTest::newRow("new passwords, new key file") << false;
    QTest::newRow("old passwords, old key file") << true;
}

void KeyRenewalTest::cutShortRenewalIsFinishedByEitherLogin()
{
    QFETCH(bool, oldKeyFileInPlace);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString keyFile = folder + QStringLiteral("zettelhort.ovl");
    CutShort cut;
    RenewUntilCutShort(folder, cut);
    // A failed check in the helper returns from the helper alone. Without this guard the test
    // would go on with a `cut` that may be half filled and report misleading failures.
    if (QTest::currentTestFailed())
        return;

    const QByteArray journal = ReadAll(RenewalJournalPath(keyFile));
    // `ReadAll` gives empty bytes for a missing file, and the search for the keys below would then
    // pass without having looked at anything.
    QVERIFY(!journal.isEmpty());
    // Its fields are Base64: neither key sequence in any of them, decoded or not.
    for (const QByteArray& line : journal.split('\n')) {
        for (const QByteArray& field : line.split(' ')) {
            // By default `fromBase64` skips characters outside its alphabet, so it can be applied
            // to every field, including one that is not Base64.
            for (const QByteArray& bytes : {field, QByteArray::fromBase64(field)})
                QVERIFY(!bytes.contains(cut.oldKey) && !bytes.contains(cut.newKey));
        }
    }
    QVERIFY(KeyRenewalPending(keyFile));
    // Until it is finished nobody writes into the folder, with either key.
    for (const QByteArray& key : {cut.oldKey, cut.newKey})
        QVERIFY_THROWS_EXCEPTION(FileError, RequireKeyMarkForWrite(folder, key, 1, keyFile));

    if (oldKeyFileInPlace)
        WriteAll(keyFile, cut.oldKeyFile);
    // From here on the two rows differ in the sequence they log in with; everything checked after
    // the renewal is finished must come out alike for both.
    const QByteArray login = LogIn(keyFile, oldKeyFileInPlace ? "alt-autor" : "neu-autor");
    QCOMPARE(login, oldKeyFileInPlace ? cut.oldKey : cut.newKey);
    const FinishedRenewal finished = FinishKeyRenewal(keyFile, login);

    // The result is the new sequence even if the login gave the old one, so a caller must go on
    // with this one and not with the sequence it passed in.
    QCOMPARE(finished.keySequence, cut.newKey);
    // Counts the whole renewal, including the two documents reported done before the stop.
    QCOMPARE(finished.result.renewed.size(), 5);
    QVERIFY(
        KeyRenewalFinishedNote(finished.result).startsWith(QStringLiteral("Die unterbrochene Erneuerung")));
    QVERIFY(!KeyRenewalPending(keyFile));
    QCOMPARE(LogIn(keyFile, "neu-autor"), cut.newKey);
    // Holds for the row with the old key file as well: finishing has replaced the file that was
    // put back above.
    QVERIFY(LogIn(keyFile, "alt-autor").isEmpty());
    for (const auto& [path, text] : cut.plain)
        QCOMPARE(QByteArray::fromStdString(DecryptPlainText(View(ReadAll(path)), View(cut.newKey))), text);
    // The mark must follow the documents: left at the old key, or still flagged as renewing, it
    // would refuse later writes with the new key.
    const std::optional<StoredKeyMark> mark = ReadKeyMark(folder);
    QCOMPARE(mark->mark, KeyMarkOf(cut.newKey));
    QVERIFY(!mark->renewing);
}

void KeyRenewalTest::unfinishableJournalChangesNothing_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("damaged journal") << true;
    QTest::newRow("key file of neither key") << false;
}

void KeyRenewalTest::unfinishableJournalChangesNothing()
{
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString keyFile = folder + QStringLiteral("zettelhort.ovl");
    const QString journalPath = RenewalJournalPath(keyFile);
    CutShort cut;
    RenewUntilCutShort(folder, cut);
    if (QTest::currentTestFailed())
        return;
    if (damaged) {
        QByteArray journal = ReadAll(journalPath);
        // Half a journal stands for one damaged on disk.
        WriteAll(journalPath, journal.left(journal.size() / 2));
    }
    // Taken after the journal was halved, so the damaged journal itself must also stay as it is.
    // Hidden files are included; subfolders are not.
    std::map<QString, QByteArray> before;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        before[name] = ReadAll(folder + name);

    // Each row has one reason to be refused. The damaged journal meets a key that would otherwise
    // finish it, and the intact journal meets a sequence that is neither the old nor the new one.
    const QByteArray login = damaged ? cut.newKey : QByteArray("eine ganz andere Sequenz");
    try {
        FinishKeyRenewal(keyFile, login);
        QFAIL("finished all the same");
    } catch (const FileError& error) {
        QCOMPARE(error.text(),
                 damaged ? RenewalJournalDamagedMessage(journalPath)
                         : RenewalJournalOfAnotherKeyMessage(journalPath, keyFile));
    }
    for (const auto& [name, bytes] : before)
        QVERIFY2(ReadAll(folder + name) == bytes, qPrintable(name));
    // The refusal does not clear the pending state, so the interrupted renewal is not forgotten.
    QVERIFY(KeyRenewalPending(keyFile));
}

void KeyRenewalTest::cutShortConversionIsFinished_data()
{
    // The format the documents start in: 1 for lines, 2 for sealed. The target is the other one.
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("oldKeyFileInPlace");
    QTest::newRow("to sealed, new key file") << 1 << false;
    QTest::newRow("to sealed, old key file") << 1 << true;
    QTest::newRow("to lines, new key file") << 2 << false;
    QTest::newRow("to lines, old key file") << 2 << true;
}

// A change of format cut short after its second document: the sealed bytes,
// which cannot be made again alike, wait in the staging folder; a login with
// either key file finishes it, and every text reads in the new format.
void KeyRenewalTest::cutShortConversionIsFinished()
{
    QFETCH(int, from);
    QFETCH(bool, oldKeyFileInPlace);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString keyFile = folder + QStringLiteral("zettelhort.ovl");
    const QByteArray key = "die Sequenz, die bleibt";
    const QByteArray seeds[2] = {NewSigningSeed(), NewSigningSeed()};
    const QByteArray publicKeys[2] = {SigningPublicKeyOf(seeds[0]), SigningPublicKeyOf(seeds[1])};
    // `keys[0]` is for lines and `keys[1]` for sealed documents, whose public key and seed must
    // come from the same index to form a pair. With from = 1, `before` is `keys[0]` and `after` is
    // `keys[1]`; with from = 2, `keys[2 - 2]` makes `after` the lines again.
    const DocumentKeys keys[2] = {{key, 1},
                                  {key, 2, publicKeys[from == 1 ? 0 : 1], seeds[from == 1 ? 0 : 1]}};
    const DocumentKeys& before = keys[from - 1];
    const DocumentKeys& after = keys[2 - from];
    // Any bytes will do as key file here: the test passes the key sequence to `FinishKeyRenewal`
    // itself and never opens the file with a password.
    const QByteArray oldKeyFile = "alte Schluesseldatei";
    WriteAll(keyFile, oldKeyFile);
    KeyRenewalRequest request{keyFile, {folder}, {}, false, {}};
    std::map<QString, DocumentText> texts;
    for (int i = 0; i < 5; ++i) {
        const QString path = folder + QStringLiteral("doc%1.vl").arg(i);
        texts[path] =
            DocumentText{{"Konto " + std::to_string(i * 4711)}, {"PIN " + std::to_string(1000 + i)}};
        WriteAll(path, StoredDocumentBytes(texts[path], before, path));
        request.documents.append(path);
    }
    WriteKeyMark(folder, {KeyMarkOf(key), keyFile, false, from});
    request.progress = [](int done, int) {
        if (done == 2)
            throw FileError(QStringLiteral("abgebrochen"), 0);
    };
    QVERIFY_THROWS_EXCEPTION(FileError, RenewKey(request, before, after, "neue Schluesseldatei"));
    QVERIFY(KeyRenewalPending(keyFile));
    // Staged file 4 exists although only two documents were reported done, so the new bytes are
    // laid out ahead of the replacement and not one document at a time.
    QVERIFY(QFileInfo::exists(RenewalStagedFilePath(keyFile, 4)));
    // Key and format are those the folder is being converted to, yet the write is refused until
    // the conversion is finished.
    QVERIFY_THROWS_EXCEPTION(FileError, RequireKeyMarkForWrite(folder, key, after.format, keyFile));

    if (oldKeyFileInPlace)
        WriteAll(keyFile, oldKeyFile);
    const FinishedRenewal finished = FinishKeyRenewal(keyFile, key);
    QCOMPARE(finished.keySequence, key);
    QCOMPARE(finished.result.renewed.size(), 5);
    QVERIFY(finished.result.formatChanged);
    QVERIFY(KeyRenewalFinishedNote(finished.result).contains(QStringLiteral("Umstellung")));
    QVERIFY(!KeyRenewalPending(keyFile));
    QVERIFY(!QFileInfo::exists(RenewalStagingFolder(keyFile)));
    // The new key file ends up in place whichever of the two was there at the login.
    QCOMPARE(ReadAll(keyFile), QByteArray("neue Schluesseldatei"));
    for (const auto& [path, text] : texts) {
        const QByteArray stored = ReadAll(path);
        // Checks the stored form apart from the text: a document left in the old format fails
        // here, whatever text it holds.
        QCOMPARE(StartsAsSealedDocument(stored), after.sealed());
        QVERIFY(ReadStoredDocument(stored, after, path).text == text);
    }
    const std::optional<StoredKeyMark> mark = ReadKeyMark(folder);
    QCOMPARE(mark->documentFormat, after.format);
    QVERIFY(!mark->renewing);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(KeyRenewalTest)
#include "tst_key_renewal.moc"
