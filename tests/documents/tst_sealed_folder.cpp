// The committed sealed folder, made by sealed_folder/make_sealed_folder.py
// from docs/document-format.md alone, read through the core; and the reverse:
// documents our writer seals are checked by that script.

#include "access/key_file.h"
#include "access/unlock.h"
#include "crypto/document.h"
#include "documents/sealed_document.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zh;

namespace {

// ZH_SEALED_FOLDER has to be defined by the build as a quoted string, since QStringLiteral takes
// only a literal.
const QString kFolder = QStringLiteral(ZH_SEALED_FOLDER);
const QString kScript = kFolder + QStringLiteral("/make_sealed_folder.py");

// The script's texts, as its table has them.
const struct {
    const char* name;
    // Raw bytes, one per umlaut, not UTF-8. The first literal is split after \xdc because the b
    // and e of "berweisung" are hex digits and would be drawn into the escape; the l after \xfc is
    // not one, so that literal stays whole.
    QByteArray text;
} kDocuments[] = {
    {"giro.vl",
     "Girokonto \xdc"
     "berweisung\r\nPIN Karte: 1234\r\nTAN-Liste: 17 42 99\r\n"},
    {"karte1.vl", "Kreditkarte 4000 1234 5678 9010, g\xfcltig bis 12/29"},
    {"leer.vl", ""},
};

// A file that cannot be opened gives empty bytes, so in the reading test it shows up as a document
// that does not open.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A failed check here marks the test as failed but returns only from Write; the caller runs on.
// The file is closed on return, so the script finds all the bytes on disk.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The key file must be readable: the optional is dereferenced unchecked.
Unlocked Login(const QString& keyFile, const QByteArray& password)
{
    return UnlockKeyFile(*ReadKeyFile(keyFile), password, keyFile);
}

QByteArray PublicKeyOf(const QString& keyFile)
{
    // Copied into a local, because the optional that ReadKeyFile returns is gone at the end of the
    // statement.
    const ProtectedKeyFile file = *ReadKeyFile(keyFile)->protectedFile;
    return QByteArray(reinterpret_cast<const char*>(file.signingPublicKey.data()), kSigningKeySize);
}

// The script's verdict on a document: its exit code and what it said.
std::pair<int, QString> ScriptVerifies(const QString& keyFile, const QString& document,
                                       const QString& expected)
{
    QProcess script;
    script.start(QStringLiteral("python3"),
                 {kScript, QStringLiteral("verify"), keyFile, QStringLiteral("lesen"), document, expected});
    // Also false when python3 cannot be started. The -1 matches neither the 0 nor the 1 the tests
    // expect, so a script that did not run never counts as a refusal.
    if (!script.waitForFinished(60000))
        return {-1, QStringLiteral("did not end")};
    return {script.exitCode(), QString::fromUtf8(script.readAllStandardError())};
}

}  // namespace

class SealedFolderTest : public QObject {
    Q_OBJECT

private slots:
    void committedFolderReadsThroughTheCore();
    void ourDocumentsCheckWithTheScript();
};

void SealedFolderTest::committedFolderReadsThroughTheCore()
{
    const QString keyFile = kFolder + QStringLiteral("/zettelhort.ovl");
    const std::optional<KeyFileContents> stored = ReadKeyFile(keyFile);
    // Ends the test here if the key file is not read, before Login and PublicKeyOf dereference it.
    QVERIFY(stored && stored->protectedFile);
    QCOMPARE(stored->protectedFile->version, 2);
    QCOMPARE(stored->protectedFile->documentFormat, 2);

    const Unlocked reader = Login(keyFile, "lesen");
    QCOMPARE(reader.role, AccessRole::ReadOnly);
    QVERIFY(reader.signingSeed.isEmpty());
    const Unlocked author = Login(keyFile, "autor");
    QCOMPARE(author.role, AccessRole::Author);
    // Reader and author share the key sequence; only the signing seed sets them apart, and its
    // public half must be the one stored in the key file.
    QCOMPARE(author.keySequence, reader.keySequence);
    QCOMPARE(SigningPublicKeyOf(author.signingSeed), PublicKeyOf(keyFile));
    QCOMPARE(Login(keyFile, "admin").signingSeed, author.signingSeed);

    for (const auto& document : kDocuments) {
        const std::optional<OpenedSealedDocument> opened = OpenSealedDocument(
            ReadAll(kFolder + u'/' + QLatin1String(document.name)), reader.keySequence, PublicKeyOf(keyFile));
        QVERIFY2(opened, document.name);
        // Compared after joining, so the CR LF at the end of giro.vl and its absence in karte1.vl
        // both have to survive.
        QCOMPARE(QByteArray::fromStdString(JoinLines(opened->text)), document.text);
        QCOMPARE(opened->savedName, QLatin1String(document.name));
    }
}

void SealedFolderTest::ourDocumentsCheckWithTheScript()
{
    QTemporaryDir dir;
    const QString keyFile = kFolder + QStringLiteral("/zettelhort.ovl");
    const Unlocked author = Login(keyFile, "autor");
    for (const auto& document : kDocuments) {
        const QString path = dir.filePath(QLatin1String(document.name));
        const QString expected = path + QStringLiteral(".txt");
        // Sealed under the bare file name, not the path; the rename case below relies on it.
        Write(path,
              SealDocument(SplitLines(document.text.toStdString()), QLatin1String(document.name),
                           author.keySequence, author.signingSeed));
        Write(expected, document.text);
        const auto [code, said] = ScriptVerifies(keyFile, path, expected);
        QVERIFY2(code == 0, qPrintable(said));
    }
    // The script refuses what the core refuses: a changed byte, another name, another signer.
    const QString giro = dir.filePath(QStringLiteral("giro.vl"));
    // Each case below spoils a different document that the loop has just seen accepted, so the one
    // change is what gets it refused.
    QByteArray changed = ReadAll(giro);
    // Flipping one bit always changes the byte and keeps the length.
    changed[60] = char(changed[60] ^ 0x01);
    Write(giro, changed);
    QCOMPARE(ScriptVerifies(keyFile, giro, giro + QStringLiteral(".txt")).first, 1);
    // Only the file name changes: the bytes still carry karte1.vl, and the expected text is still
    // karte1.vl.txt.
    QVERIFY(
        QFile::rename(dir.filePath(QStringLiteral("karte1.vl")), dir.filePath(QStringLiteral("karte2.vl"))));
    QCOMPARE(ScriptVerifies(keyFile, dir.filePath(QStringLiteral("karte2.vl")),
                            dir.filePath(QStringLiteral("karte1.vl.txt")))
                 .first,
             1);
    const QString forged = dir.filePath(QStringLiteral("leer.vl"));
    // Name, key sequence and empty text are the right ones; only the seed differs from the
    // author's.
    Write(forged, SealDocument({}, QStringLiteral("leer.vl"), author.keySequence, QByteArray(32, '\x01')));
    QCOMPARE(ScriptVerifies(keyFile, forged, forged + QStringLiteral(".txt")).first, 1);
}

QTEST_GUILESS_MAIN(SealedFolderTest)
#include "tst_sealed_folder.moc"
