// A file the user may not write is refused and left as it is, although a
// writable folder would let it be renamed over. Root may write every file, so
// each case runs in a child process that has dropped to the user nobody (when
// the tests run as root), in a folder that belongs to it; the test process
// keeps its own credentials.

#include "access/key_file.h"
#include "catalogue/catalogue_edits.h"
#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/settings.h"

#include "child_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zh;
using zh::test::ChildIds;
using zh::test::NobodyIds;
using zh::test::RunInChildAs;

namespace {

// Selects both the starting content of the file and the write call made in the child. DocumentSave
// and CatalogueEdit start from the same catalogue text.
enum class Writer {
    DocumentSave,
    CatalogueEdit,
    SettingsAtClose,
    KeyFile
};

// Only root can hand files to another user, so for any other user this changes nothing and reports
// success: the files already belong to the user the tests run as.
bool GiveTo(const QString& path, const ChildIds& user)
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

// The mask drops the file type bits, so the result compares directly with the mode given to chmod.
// A failed stat gives 0, which matches no mode in the table.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The marker keeps a file that cannot be opened distinct from an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

// Lets the enum travel through a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Writer)

class ReadOnlyTargetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedAndLeftAlone_data();
    void refusedAndLeftAlone();

private:
    // Keeps its default value where there is no such user. That happens only when the tests do not
    // run as root, and GiveTo then ignores it.
    ChildIds nobody_;
};

void ReadOnlyTargetsTest::initTestCase()
{
    const std::optional<ChildIds> nobody = NobodyIds();
    // Root without a user to drop to could write every file, so no refusal would occur. A skip
    // here skips all the test functions.
    if (::geteuid() == 0 && !nobody)
        QSKIP("no user nobody to drop to");
    if (nobody)
        nobody_ = *nobody;
}

void ReadOnlyTargetsTest::refusedAndLeftAlone_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal");  // %1: the file's path; empty: the write succeeds

    const QString cannotCreate = QStringLiteral("Datei %1 kann nicht erstellt werden: Zugriff verweigert");
    struct Row {
        const char* name;
        Writer writer;
        const char* file;
        // Has no owner write bit. The writable row adds it with 0200: 0444 becomes 0644, 0400
        // becomes 0600.
        int readOnlyMode;
        QString refusal;
    };
    const Row rows[] = {
        {"document save", Writer::DocumentSave, "giro.vl", 0444, cannotCreate},
        {"catalogue edit", Writer::CatalogueEdit, "content.txt", 0444, cannotCreate},
        {"settings at a close request", Writer::SettingsAtClose, "zettelhort.ini", 0444,
         QStringLiteral("In %1 kann nicht geschrieben werden: Zugriff verweigert")},
        {"key file by the password change", Writer::KeyFile, "zettelhort.ovl", 0400,
         QStringLiteral("Dateizugriff verweigert")},
    };
    for (const Row& row : rows) {
        QTest::addRow("%s, read-only", row.name) << row.writer << row.file << row.readOnlyMode << row.refusal;
        // The same as the same user, writable: the child can write there at all.
        QTest::addRow("%s, writable", row.name)
            << row.writer << row.file << (row.readOnlyMode | 0200) << QString();
    }
}

// Prepares one file, lets the child try to write it, then judges the result from the parent by
// content, mode and what lies in the folder.
void ReadOnlyTargetsTest::refusedAndLeftAlone()
{
    QFETCH(Writer, writer);
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(file);
    // Empty for the key file, whose bytes come from WriteKeyFile; the later comparison uses what
    // is read back from disk.
    const QByteArray old = writer == Writer::KeyFile ? QByteArray()
        : writer == Writer::SettingsAtClose          ? QByteArray("[Optionen]\r\nDateiAnzeige=0\r\n")
                                                     : QByteArray("[A]\r\nRoot=Banken\r\n");
    Tpass pass;
    pass.slot(1) = "lesen";
    pass.slot(2) = "autor";
    pass.slot(3) = "admin";
    const QByteArray keySequence(64, 'k');
    if (writer == Writer::KeyFile) {
        WriteKeyFile(path, pass, keySequence, false);
    } else {
        // The block closes the file, which flushes it before it is read back.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(old) == old.size());
    }
    const QByteArray before = ReadBytes(path);
    // Comes after the content is written, since a user other than root could not open the file for
    // writing once the bit is gone.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    // The folder changes hands too: a temporary folder admits only its owner, and a refusal must
    // come from the mode of the file, not of the folder.
    QVERIFY(GiveTo(dir.path(), nobody_) && GiveTo(path, nobody_));

    const QString expected = refusal.arg(QDir::toNativeSeparators(path));
    const int code = RunInChildAs(nobody_, 022, [&] {
        try {
            switch (writer) {
            case Writer::DocumentSave: WriteFileAtomically(path, "neu"); break;
            // The expected heading, "Banken" without entries, matches the prepared file, so the
            // edit is not turned down as out of date.
            case Writer::CatalogueEdit: SaveHeadingIfUnchanged(path, 'A', {"Banken", {}}, "Konten"); break;
            case Writer::SettingsAtClose: WriteFileNamesAtBottom(path, true); break;
            case Writer::KeyFile:
                pass.slot(1) = "neu";
                WriteKeyFile(path, pass, keySequence, false);
                break;
            }
        } catch (const FileError& error) {
            QVERIFY2(!refusal.isEmpty(),
                     qPrintable(QStringLiteral("refused though writable: ") + error.text()));
            // The key file text has no %1, so arg leaves it unchanged.
            QCOMPARE(error.text(), expected);
            return;
        }
        QVERIFY2(refusal.isEmpty(), "written though refused");
    });
    QCOMPARE(code, 0);

    // Hidden names are listed as well, so a temporary file left behind by a writer fails the
    // comparison.
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeOne(QStringLiteral(".zhlock"));  // the writers' empty lock file, which stays by design
    QCOMPARE(left, QStringList{file});
    if (refusal.isEmpty()) {
        QVERIFY(ReadBytes(path) != before);
    } else {
        QCOMPARE(ReadBytes(path), before);
        // Equal bytes alone would not reveal a file replaced by a copy with other permissions.
        QCOMPARE(ModeOf(path), mode_t(mode));
    }
}

// Needs no window system, as nothing here opens a widget.
QTEST_GUILESS_MAIN(ReadOnlyTargetsTest)
#include "tst_read_only_targets.moc"
