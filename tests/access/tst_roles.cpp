/*
 * Checks which access role a typed password yields and what that role may then do. Qt Test runs
 * each data function before the test of the same name and hands over its rows one by one; the test
 * fetches the columns by name and compares the library's answer with the expected one. Passwords
 * go into a Tpass in the order read, author, administrator, and the position decides the role. The
 * control test walks kRoleControls from front to back, so its expected lists must follow that
 * table's order.
 */
#include "access/roles.h"

#include <QSet>
#include <QTest>

using namespace zh;

class RolesTest : public QObject {
    Q_OBJECT

private slots:
    void roleForPassword_data();
    void roleForPassword();
    void roleNames();
    void visibleControls_data();
    void visibleControls();
    void noRoleMayRunNothing();
};

void RolesTest::roleForPassword_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("author");
    QTest::addColumn<QByteArray>("administrator");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<AccessRole>("role");

    QTest::newRow("read") << QByteArray("l") << QByteArray("a") << QByteArray("d") << QByteArray("l")
                          << AccessRole::ReadOnly;
    QTest::newRow("author") << QByteArray("l") << QByteArray("a") << QByteArray("d") << QByteArray("a")
                            << AccessRole::Author;
    QTest::newRow("administrator") << QByteArray("l") << QByteArray("a") << QByteArray("d") << QByteArray("d")
                                   << AccessRole::Administrator;
    // Two slots match here. A search that stopped at the read slot would answer ReadOnly, so this
    // row holds the rule that the highest matching role wins.
    QTest::newRow("read equals administrator: higher wins")
        << QByteArray("gleich") << QByteArray("a") << QByteArray("gleich") << QByteArray("gleich")
        << AccessRole::Administrator;
    // This row and the next two require a match of all bytes: another case, a trailing space or a
    // mere beginning of the password gives None.
    QTest::newRow("other case") << QByteArray("Geheim") << QByteArray("a") << QByteArray("d")
                                << QByteArray("geheim") << AccessRole::None;
    QTest::newRow("added space") << QByteArray("Geheim") << QByteArray("a") << QByteArray("d")
                                 << QByteArray("Geheim ") << AccessRole::None;
    QTest::newRow("prefix") << QByteArray("Geheim") << QByteArray("a") << QByteArray("d") << QByteArray("Geh")
                            << AccessRole::None;
    QTest::newRow("empty typed, no empty slot")
        << QByteArray("l") << QByteArray("a") << QByteArray("d") << QByteArray() << AccessRole::None;
    // An empty slot counts as a password that is empty: typing nothing matches the author slot and
    // gives Author, while the row above, with three filled slots, gives None.
    QTest::newRow("empty typed, empty author slot")
        << QByteArray("l") << QByteArray() << QByteArray("d") << QByteArray() << AccessRole::Author;
}

void RolesTest::roleForPassword()
{
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, author);
    QFETCH(QByteArray, administrator);
    QFETCH(QByteArray, typed);
    QFETCH(AccessRole, role);

    Tpass pass;
    pass.Passwords = {read, author, administrator};
    QCOMPARE(RoleForPassword(typed, pass), role);
}

void RolesTest::roleNames()
{
    QCOMPARE(RoleName(AccessRole::ReadOnly), QStringLiteral("Nur lesen"));
    QCOMPARE(RoleName(AccessRole::Author), QStringLiteral("Autor"));
    QCOMPARE(RoleName(AccessRole::Administrator), QStringLiteral("Administrator"));
}

void RolesTest::visibleControls_data()
{
    QTest::addColumn<AccessRole>("role");
    QTest::addColumn<QStringList>("visible");

    QTest::newRow("read only") << AccessRole::ReadOnly << QStringList();
    // The comparison is by order as well as content. The administrator's list is these ten names
    // followed by btverzneu and PWchange.
    QTest::newRow("author") << AccessRole::Author
                            << QStringList{"btedit",     "btedit1",  "btsave",   "btsave1",   "bteditbaum",
                                           "btDateineu", "MnDelete", "mnRename", "mnResolve", "mnDeleted"};
    QTest::newRow("administrator") << AccessRole::Administrator
                                   << QStringList{"btedit",     "btedit1",    "btsave",    "btsave1",
                                                  "bteditbaum", "btDateineu", "MnDelete",  "mnRename",
                                                  "mnResolve",  "mnDeleted",  "btverzneu", "PWchange"};
}

void RolesTest::visibleControls()
{
    QFETCH(AccessRole, role);
    QFETCH(QStringList, visible);

    QStringList shown;
    for (const RoleControl& control : kRoleControls) {
        if (MayRun(role, control.command))
            shown << QString::fromLatin1(control.objectName);
    }
    QCOMPARE(shown, visible);
    QVERIFY(MayRun(role, Command::ReadDocuments));
    // Relies on AccessRole's values rising with the rights: ReadOnly must be refused the import,
    // Author and Administrator must be allowed it.
    QCOMPARE(MayRun(role, Command::ImportDocument), role >= AccessRole::Author);
}

// None has no row in visibleControls_data(), since that test demands ReadDocuments for its roles;
// here the same command must be refused.
void RolesTest::noRoleMayRunNothing()
{
    QVERIFY(!MayRun(AccessRole::None, Command::ReadDocuments));
    QVERIFY(RoleName(AccessRole::None).isEmpty());
}

QTEST_GUILESS_MAIN(RolesTest)
#include "tst_roles.moc"
