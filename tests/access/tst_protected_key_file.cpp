// The protected key file: the committed fixture opened for each role, damage
// in each region, the password change that keeps the format, and the one
// password that opens a locked window.

#include "../platform/test_files.h"
#include "access/password_change.h"
#include "access/protected_key_file.h"
#include "access/unlock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zh;
using zh::test::ReadBytes;
using zh::test::WriteBytes;

namespace {

// data/protected.ovl, made by data/make_protected_key_file.py from the layout
// alone: the key sequence and passwords of data/plain.ovl at the least cost.
const QString kFixture = QStringLiteral(ZH_KEY_FILE_DATA "/protected.ovl");
const QByteArray kKeySequence = "Schl\xfcssel-Probe\x01\xfe";
const QByteArray kPasswords[3] = {"lesen", "Aut\xf6r", "Admin 2!"};

constexpr int kSaltAt = kProtectedHeaderSize;
constexpr int kSlotsAt = kSaltAt + kSaltSize;

Tpass Passwords(const QByteArray& read, const QByteArray& author, const QByteArray& administrator)
{
    Tpass pass;
    pass.Passwords = {read, author, administrator};
    return pass;
}

// The role each of the fixture's passwords gives, with the key sequence it opened.
QList<int> RolesOf(const QString& path, const QByteArray (&passwords)[3], const QByteArray& keySequence)
{
    const std::optional<KeyFileContents> stored = ReadKeyFile(path);
    QList<int> roles;
    for (const QByteArray& password : passwords) {
        const Unlocked unlocked = UnlockKeyFile(*stored, password, path);
        roles.append(int(unlocked.role));
        if (unlocked.role != AccessRole::None && unlocked.keySequence != keySequence)
            roles.back() = -1;  // opened, but not the key sequence in force
    }
    return roles;
}

}  // namespace

class ProtectedKeyFileTest : public QObject {
    Q_OBJECT

private slots:
    void fixtureOpensForEachRole();
    void wrongPasswordOpensNothing_data();
    void wrongPasswordOpensNothing();
    void equalPasswordsGiveTheHigherRole();
    void passwordOfOneRole_data();
    void passwordOfOneRole();
    void damagedRegion_data();
    void damagedRegion();
    void costOutOfRangeIsDamage_data();
    void costOutOfRangeIsDamage();
    void writtenAsReadAndNeverStartsPlain();
    void passwordChangeKeepsFormatAndEmptySlots();
    void vanishedProtectedFileIsWrittenProtected();

private:
    QString copy(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("zettelhort.ovl"));
        WriteBytes(path, bytes);
        return path;
    }
    QTemporaryDir dir_;
};

void ProtectedKeyFileTest::fixtureOpensForEachRole()
{
    const std::optional<KeyFileContents> stored = ReadKeyFile(kFixture);
    QVERIFY(stored);
    QCOMPARE(stored->format(), KeyFileFormat::Protected);
    QVERIFY(stored->keySequence.isEmpty());  // nothing readable without a password
    QCOMPARE(stored->pass.Passwords, Tpass().Passwords);
    QCOMPARE(stored->protectedFile->cost, kMinimumKeyDerivationCost);
    QCOMPARE(RolesOf(kFixture, kPasswords, kKeySequence), QList<int>({1, 2, 3}));
}

void ProtectedKeyFileTest::wrongPasswordOpensNothing_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::newRow("other case") << QByteArray("Lesen");
    QTest::newRow("added space") << QByteArray("lesen ");
    QTest::newRow("empty") << QByteArray();
}

void ProtectedKeyFileTest::wrongPasswordOpensNothing()
{
    QFETCH(QByteArray, typed);
    const Unlocked unlocked = UnlockKeyFile(*ReadKeyFile(kFixture), typed, kFixture);
    QCOMPARE(unlocked.role, AccessRole::None);
    QVERIFY(unlocked.keySequence.isEmpty());
}

void ProtectedKeyFileTest::equalPasswordsGiveTheHigherRole()
{
    const QString path = dir_.filePath(QStringLiteral("gleich.ovl"));
    WriteProtectedKeyFile(path,
                          SealKeySequence("k", Passwords("same", "autor", "same"), std::nullopt, path,
                                          kMinimumKeyDerivationCost));
    const QByteArray passwords[3] = {"same", "autor", "x"};
    QCOMPARE(RolesOf(path, passwords, "k"), QList<int>({3, 2, 0}));
}

// A locked window opens only for a password that gives its run's role and
// only while the key file holds the run's key sequence; in both formats.
void ProtectedKeyFileTest::passwordOfOneRole_data()
{
    QTest::addColumn<bool>("protectedFile");
    QTest::newRow("plain") << false;
    QTest::newRow("protected") << true;
}

void ProtectedKeyFileTest::passwordOfOneRole()
{
    QFETCH(bool, protectedFile);

    const QString path = dir_.filePath(QStringLiteral("rolle.ovl"));
    const auto write = [&](const Tpass& pass, const QByteArray& keySequence) {
        if (protectedFile)
            WriteProtectedKeyFile(
                path, SealKeySequence(keySequence, pass, std::nullopt, path, kMinimumKeyDerivationCost));
        else
            WriteKeyFile(path, pass, keySequence, false);
    };
    write(Passwords("lesen", "autor", "admin"), "k");

    using enum UnlockResult;
    const struct {
        QByteArray typed;
        AccessRole role;
        UnlockResult result;
    } cases[] = {
        {"lesen", AccessRole::ReadOnly, Opens},      {"autor", AccessRole::Author, Opens},
        {"admin", AccessRole::Administrator, Opens}, {"autor", AccessRole::ReadOnly, Refused},
        {"lesen", AccessRole::Author, Refused},      {"admin", AccessRole::Author, Refused},
        {"Autor", AccessRole::Author, Refused},      {"", AccessRole::Author, Refused},
        {"lesen", AccessRole::None, Refused},
    };
    for (const auto& c : cases)
        QVERIFY2(CheckUnlock(path, c.typed, c.role, "k") == c.result, c.typed.constData());

    // A password stored in two slots gives the higher role only.
    write(Passwords("same", "autor", "same"), "k");
    QCOMPARE(CheckUnlock(path, "same", AccessRole::Administrator, "k"), Opens);
    QCOMPARE(CheckUnlock(path, "same", AccessRole::ReadOnly, "k"), Refused);

    // A key file of someone else's, with the same passwords: the run's key sequence is not in it.
    write(Passwords("lesen", "autor", "admin"), "fremd");
    QCOMPARE(CheckUnlock(path, "autor", AccessRole::Author, "k"), OtherKeySequence);
    QCOMPARE(CheckUnlock(path, "autor", AccessRole::Author, "kk"), OtherKeySequence);  // a longer one
    QCOMPARE(CheckUnlock(path, "lesen", AccessRole::Author, "k"), Refused);

    QFile::remove(path);
    QVERIFY_THROWS_EXCEPTION(KeyFileError, CheckUnlock(path, "autor", AccessRole::Author, "k"));
}

// Structural damage is named; a damaged salt or slot cannot be told from a
// wrong password and opens nothing (roles: what each fixture password gives).
void ProtectedKeyFileTest::damagedRegion_data()
{
    QTest::addColumn<int>("at");            // the byte flipped; -1: none
    QTest::addColumn<int>("length");        // the file's length afterwards
    QTest::addColumn<QList<int>>("roles");  // empty: refused as damaged

    const int size = kProtectedKeyFileSize;
    const QList<int> damaged;
    QTest::newRow("magic") << 2 << size << damaged;
    QTest::newRow("version") << 6 << size << damaged;
    QTest::newRow("slot count") << 7 << size << damaged;
    QTest::newRow("cost, checksum then wrong") << 12 << size << damaged;
    QTest::newRow("header checksum") << 20 << size << damaged;
    QTest::newRow("truncated in the header") << -1 << 20 << damaged;
    QTest::newRow("truncated in a slot") << -1 << size - 1 << damaged;
    QTest::newRow("a byte too many") << -1 << size + 1 << damaged;
    QTest::newRow("salt") << kSaltAt + 3 << size << QList<int>({0, 0, 0});
    QTest::newRow("nonce of the read slot") << kSlotsAt + 5 << size << QList<int>({0, 2, 3});
    QTest::newRow("sealed key of the author slot")
        << kSlotsAt + kSlotSize + 100 << size << QList<int>({1, 0, 3});
    QTest::newRow("tag of the administrator slot")
        << kSlotsAt + 3 * kSlotSize - 1 << size << QList<int>({1, 2, 0});
}

void ProtectedKeyFileTest::damagedRegion()
{
    QFETCH(int, at);
    QFETCH(int, length);
    QFETCH(QList<int>, roles);
    QByteArray bytes = ReadBytes(kFixture);
    if (at >= 0)
        bytes[at] = char(bytes[at] ^ 0x01);
    bytes = bytes.leftJustified(length, '\0', true);
    const QString path = copy(bytes);
    if (!roles.isEmpty()) {
        QCOMPARE(RolesOf(path, kPasswords, kKeySequence), roles);
        return;
    }
    try {
        ReadKeyFile(path);
        QFAIL("a damaged file was read");
    } catch (const KeyFileError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Die Schlüsseldatei %1 ist beschädigt").arg(path));
    }
}

void ProtectedKeyFileTest::costOutOfRangeIsDamage_data()
{
    QTest::addColumn<quint32>("passes");
    QTest::addColumn<quint32>("memoryKiB");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("least") << kMinimumKeyDerivationCost.passes << kMinimumKeyDerivationCost.memoryKiB << true;
    QTest::newRow("most") << kMaximumKeyDerivationCost.passes << kMaximumKeyDerivationCost.memoryKiB << true;
    QTest::newRow("no pass") << 0u << kMinimumKeyDerivationCost.memoryKiB << false;
    QTest::newRow("a pass too many") << kMaximumKeyDerivationCost.passes + 1 << 8u << false;
    QTest::newRow("too little memory") << 1u << kMinimumKeyDerivationCost.memoryKiB - 1 << false;
    QTest::newRow("more than 1 GiB") << 1u << kMaximumKeyDerivationCost.memoryKiB + 1 << false;
}

void ProtectedKeyFileTest::costOutOfRangeIsDamage()
{
    QFETCH(quint32, passes);
    QFETCH(quint32, memoryKiB);
    QFETCH(bool, accepted);
    ProtectedKeyFile file = *ReadKeyFile(kFixture)->protectedFile;
    file.cost = {passes, memoryKiB};
    // Serialized with a matching checksum: the bounds alone refuse it.
    const QByteArray bytes = SerializeProtectedKeyFile(file);
    QCOMPARE(ParseProtectedKeyFile(bytes).has_value(), accepted);
    if (!accepted)
        QVERIFY_THROWS_EXCEPTION(KeyFileError, ReadKeyFile(copy(bytes)));
}

void ProtectedKeyFileTest::writtenAsReadAndNeverStartsPlain()
{
    const QByteArray fixture = ReadBytes(kFixture);
    QCOMPARE(SerializeProtectedKeyFile(*ParseProtectedKeyFile(fixture)), fixture);

    const QString path = dir_.filePath(QStringLiteral("neu.ovl"));
    WriteProtectedKeyFile(path,
                          SealKeySequence(kKeySequence, Passwords("a", "b", "c"), std::nullopt, path,
                                          kMinimumKeyDerivationCost));
    const QByteArray written = ReadBytes(path);
    QCOMPARE(written.size(), kProtectedKeyFileSize);
    QCOMPARE(uchar(written[0]), uchar(0xFF));
    QVERIFY(!written.contains(kKeySequence));
    QVERIFY(written.mid(kSaltAt, kSaltSize) != fixture.mid(kSaltAt, kSaltSize));  // a fresh salt
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    QCOMPARE(QFile::permissions(path) & ownerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A field left empty keeps its slot, and with it the salt and the cost; a
// filled one replaces its slot. The key sequence is the one in force.
void ProtectedKeyFileTest::passwordChangeKeepsFormatAndEmptySlots()
{
    const QString path = copy(ReadBytes(kFixture));
    const PasswordChangeStart start =
        BeginPasswordChange(path, kKeySequence, KeyFileFormat::Protected, ReadKeyFile(path)->digest);
    QCOMPARE(start.format, KeyFileFormat::Protected);
    QVERIFY(start.emptyKeepsSlot());
    QVERIFY(!start.renew);
    QCOMPARE(start.pass.Passwords, Tpass().Passwords);

    QCOMPARE(CommitPasswordChange(path, Passwords("", "neu", ""), start), kKeySequence);
    const QByteArray written = ReadBytes(path);
    const QByteArray fixture = ReadBytes(kFixture);
    QCOMPARE(written.first(kSlotsAt), fixture.first(kSlotsAt));
    const QByteArray after[3] = {kPasswords[0], "neu", kPasswords[2]};
    QCOMPARE(RolesOf(path, after, kKeySequence), QList<int>({1, 2, 3}));
    QCOMPARE(int(UnlockKeyFile(*ReadKeyFile(path), kPasswords[1], path).role), 0);

    // All fields empty is no problem here: every slot stays.
    QVERIFY(!NewPasswordsProblem(Tpass(), true));
    QCOMPARE(NewPasswordsProblem(Tpass(), false).value_or(QString()),
             QStringLiteral("Passwörter dürfen nicht leer sein!"));
}

void ProtectedKeyFileTest::vanishedProtectedFileIsWrittenProtected()
{
    const QString path = dir_.filePath(QStringLiteral("weg.ovl"));
    PasswordChangeStart start =
        BeginPasswordChange(path, kKeySequence, KeyFileFormat::Protected, ReadKeyFile(path)->digest);
    QVERIFY(start.fileMissing);
    QVERIFY(!start.renew);
    QVERIFY(!start.emptyKeepsSlot());  // nothing to keep: every field is needed
    QVERIFY(NewPasswordsProblem(Passwords("a", "", "c"), start.emptyKeepsSlot()));
    start.newFileCost = kMinimumKeyDerivationCost;

    QCOMPARE(CommitPasswordChange(path, Passwords("a", "b", "c"), start), kKeySequence);
    QCOMPARE(ReadKeyFile(path)->format(), KeyFileFormat::Protected);
    const QByteArray passwords[3] = {"a", "b", "c"};
    QCOMPARE(RolesOf(path, passwords, kKeySequence), QList<int>({1, 2, 3}));
}

QTEST_GUILESS_MAIN(ProtectedKeyFileTest)
#include "tst_protected_key_file.moc"
