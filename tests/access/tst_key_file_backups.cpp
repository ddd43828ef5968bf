// Backups of the key file at every password change: the file as it was
// stored, owner-only, in its format; never a plain copy of a protected key
// file, and the plain copies gone once the key file is protected; the restore
// of a key file, and the refusal of a backup that is no key file.

#include "access/key_file_backups.h"
#include "access/password_change.h"
#include "platform/read_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zh;

namespace {

Tpass Passwords(const QByteArray& read, const QByteArray& author, const QByteArray& administrator)
{
    Tpass pass;
    pass.Passwords = {read, author, administrator};
    return pass;
}

QByteArray Bytes(const QString& path)
{
    return ReadWholeFile(path, kKeyFileReadLimit);
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A program folder with a plain key file.
struct ProgramFolder {
    QTemporaryDir dir;
    QString keyFile = dir.filePath(QStringLiteral("zettelhort.ovl"));

    ProgramFolder() { WriteKeyFile(keyFile, Passwords("l", "a", "d"), "Sequenz", false); }

    std::vector<Backup> backups() const
    {
        return ListBackups(dir.filePath(QStringLiteral("Sicherung")), QStringLiteral("zettelhort.ovl"));
    }

    // A password change as the dialog and passwd run it, in `format`.
    QStringList change(const Tpass& pass, KeyFileFormat format) const
    {
        PasswordChangeStart start = BeginPasswordChange(keyFile, "Sequenz", ReadKeyFile(keyFile)->format(),
                                                        ReadKeyFile(keyFile)->digest);
        start.format = format;
        start.newFileCost = kMinimumKeyDerivationCost;
        QStringList removed;
        CommitPasswordChange(keyFile, pass, start, &removed);
        return removed;
    }
};

bool IsProtected(const QString& path)
{
    return StartsAsProtectedKeyFile(Bytes(path));
}

}  // namespace

class KeyFileBackupsTest : public QObject {
    Q_OBJECT

private slots:
    void everyChangeKeepsTheStoredFileOwnerOnly();
    void protectingRemovesThePlainCopiesAndMakesNone();
    void settingBesideTheKeyFileDecides();
    void restoreKeepsTheReplacedFileAndRefusesNoKeyFile();
};

void KeyFileBackupsTest::everyChangeKeepsTheStoredFileOwnerOnly()
{
    ProgramFolder folder;
    const QByteArray first = Bytes(folder.keyFile);
    folder.change(Passwords("l2", "a2", "d2"), KeyFileFormat::Plain);
    const QByteArray second = Bytes(folder.keyFile);
    folder.change(Passwords("l3", "a3", "d3"), KeyFileFormat::Plain);

    const std::vector<Backup> backups = folder.backups();
    QCOMPARE(backups.size(), std::size_t(2));
    QCOMPARE(Bytes(backups[0].path), first);
    QCOMPARE(Bytes(backups[1].path), second);
    for (const Backup& backup : backups)
        QCOMPARE(ModeOf(backup.path), mode_t(0600));
    QCOMPARE(ReadKeyFile(backups[0].path)->pass.Passwords, Passwords("l", "a", "d").Passwords);
}

void KeyFileBackupsTest::protectingRemovesThePlainCopiesAndMakesNone()
{
    ProgramFolder folder;
    folder.change(Passwords("l2", "a2", "d2"), KeyFileFormat::Plain);
    folder.change(Passwords("l3", "a3", "d3"), KeyFileFormat::Plain);
    const std::vector<Backup> plain = folder.backups();
    QCOMPARE(plain.size(), std::size_t(2));

    // Turned protected: the plain file it replaces is not kept, the plain copies go.
    const QStringList removed = folder.change(Passwords("l3", "a3", "d3"), KeyFileFormat::Protected);
    QCOMPARE(removed, QStringList({plain[0].path, plain[1].path}));
    QVERIFY(folder.backups().empty());
    QCOMPARE(PlainKeyFileBackupsRemovedMessage(removed),
             QStringLiteral("Die 2 ungeschützten Sicherungen der Schlüsseldatei wurden gelöscht: %1, %2")
                 .arg(plain[0].path, plain[1].path));

    // A change of the protected file keeps it protected, and its copy too.
    const QByteArray sealed = Bytes(folder.keyFile);
    QVERIFY(folder.change(Passwords("l4", "a4", "d4"), KeyFileFormat::Protected).isEmpty());
    QCOMPARE(folder.backups().size(), std::size_t(1));
    QCOMPARE(Bytes(folder.backups()[0].path), sealed);
    QCOMPARE(ModeOf(folder.backups()[0].path), mode_t(0600));

    // Written plain again: the protected file it replaces is kept as it was.
    folder.change(Passwords("l5", "a5", "d5"), KeyFileFormat::Plain);
    QCOMPARE(folder.backups().size(), std::size_t(2));
    QVERIFY(IsProtected(folder.backups()[1].path));
}

void KeyFileBackupsTest::settingBesideTheKeyFileDecides()
{
    ProgramFolder folder;
    QFile settings(folder.dir.filePath(QStringLiteral("zettelhort.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Optionen]\r\nSicherungen=1\r\n");
    settings.close();
    for (int i = 0; i < 3; ++i)
        folder.change(Passwords("l", "a", "d" + QByteArray::number(i)), KeyFileFormat::Plain);
    QCOMPARE(folder.backups().size(), std::size_t(1));
    QCOMPARE(ReadKeyFile(folder.backups()[0].path)->pass.slot(3), QByteArray("d1"));

    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Optionen]\r\nSicherungen=0\r\n");
    settings.close();
    folder.change(Passwords("l", "a", "d9"), KeyFileFormat::Plain);
    QCOMPARE(folder.backups().size(), std::size_t(1));
}

void KeyFileBackupsTest::restoreKeepsTheReplacedFileAndRefusesNoKeyFile()
{
    ProgramFolder folder;
    folder.change(Passwords("l2", "a2", "d2"), KeyFileFormat::Protected);
    const QByteArray sealed = Bytes(folder.keyFile);
    // The plain first file was never kept; a protected one is.
    folder.change(Passwords("l3", "a3", "d3"), KeyFileFormat::Protected);
    QCOMPARE(folder.backups().size(), std::size_t(1));

    const Backup backup = folder.backups().front();
    QVERIFY(RestoreKeyFileBackup(backup, BackupPolicy{}).isEmpty());
    QCOMPARE(Bytes(folder.keyFile), sealed);
    QCOMPARE(ModeOf(folder.keyFile), mode_t(0600));
    QCOMPARE(folder.backups().size(), std::size_t(2));

    // A backup that is no key file would leave no way to log in: refused, nothing written.
    QFile damaged(folder.backups().back().path);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("\xff kaputt");
    damaged.close();
    QVERIFY_THROWS_EXCEPTION(KeyFileError, RestoreKeyFileBackup(folder.backups().back(), BackupPolicy{}));
    QCOMPARE(Bytes(folder.keyFile), sealed);
}

QTEST_GUILESS_MAIN(KeyFileBackupsTest)
#include "tst_key_file_backups.moc"
