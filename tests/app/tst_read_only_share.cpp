// A reader on a read-only share: neither the data folder nor its catalogue
// can be written by the user. Every role starts, logs in, browses, searches
// and copies, in the window and on the command line; an author's edit is
// refused with a message that names the document.

#include "app/search_panel.h"
#include "app_fixture.h"
#include "child_process.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

using namespace zh;
using namespace zh::test;

namespace {

// Indexed by the role column of RoleRows, so both must keep the same order: 0 reads, 1 is the
// author, 2 the administrator.
const QByteArray kPasswords[] = {kReadPassword, kAuthorPassword, kAdminPassword};

void RoleRows()
{
    QTest::addColumn<int>("role");
    QTest::newRow("Nur lesen") << 0;
    QTest::newRow("Autor") << 1;
    QTest::newRow("Administrator") << 2;
}

// The standard set in a folder that only root may write, as a share mounted read-only shows it.
// The folder's short lock file is there and writable, as a writer left it.
void MakeReadOnly(const AppFixture& app)
{
    // The order matters: the lock file has to be created while the folder is still writable, so
    // the folder's own mode is changed last. QDir::Files leaves out hidden names, so a .zhlock
    // that already exists is not made read-only by the loop.
    const QDir folder(app.folder());
    for (const QString& name : folder.entryList(QDir::Files))
        QVERIFY(QFile::setPermissions(folder.filePath(name),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QFile lock(folder.filePath(QStringLiteral(".zhlock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    // Set explicitly, since the umask would otherwise trim the mode of a newly created file, for
    // example to 0644 under 022, and other users could not write it.
    QCOMPARE(::chmod(QFile::encodeName(lock.fileName()).constData(), 0666), 0);
    // 0555 still lets everyone list and enter the folder, but nobody bound by the mode bits can
    // create, rename or delete a file in it.
    QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
}

// Searches as a user would, with Ctrl+F and Return, and expects exactly one hit with the
// document's name in column 1. The window must be active before the key press, as shortcuts are
// only matched in the active window.
void SearchFor(TFmain& window, const QString& text, const QString& expectedDocument)
{
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    SearchPanel* panel = window.searchPanel();
    QVERIFY(panel);
    auto* field = ControlOf<QLineEdit>(*panel, "searchText");
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
    // The search goes on after the key press returns; this keeps the event loop turning until it
    // has ended, so the results are not counted too early.
    QTRY_VERIFY(!panel->running());
    auto* results = ControlOf<QTreeWidget>(*panel, "searchResults");
    QCOMPARE(results->topLevelItemCount(), 1);
    QCOMPARE(results->topLevelItem(0)->text(1), expectedDocument);
}

}  // namespace

class ReadOnlyShareTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowServesEveryRole_data() { RoleRows(); }
    void windowServesEveryRole();
    void commandLineServesEveryRole_data() { RoleRows(); }
    void commandLineServesEveryRole();

private:
    ChildIds user_;
};

void ReadOnlyShareTest::initTestCase()
{
    const std::optional<ChildIds> nobody = NobodyIds();
    // Root is not held back by the mode bits, so as root the test needs another user to run as. A
    // skip in initTestCase skips all the test functions.
    if (::geteuid() == 0 && !nobody)
        QSKIP("no user nobody to run as");
    if (nobody)
        user_ = *nobody;
}

void ReadOnlyShareTest::windowServesEveryRole()
{
    QFETCH(int, role);
    AppFixture app;
    app.writeStandardSet();
    MakeReadOnly(app);
    const int code = RunInChildAs(user_, 022, [&] {
        app.scriptLogin(kPasswords[role]);
        TFmain& window = app.start();
        QVERIFY(!app.dialogs.ended());
        QCOMPARE(MessageTexts(app.dialogs), QStringList());
        window.show();
        app.clickNode(QStringLiteral("Mail"));
        QCOMPARE(app.memoText(), QStringLiteral("mail@example.org\n"));
        ControlOf(window, "btcopy1")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("mail@example.org\n"));
        SearchFor(window, QStringLiteral("4711"), QStringLiteral("giro.vl"));
        // The reader is done here; the author and the administrator both go on to try an edit, and
        // both are refused.
        if (role == 0)
            return;
        ControlOf(window, "btedit")->trigger();
        // Compares the whole list, so the refusal must be the only message since the start.
        QCOMPARE(MessageTexts(app.dialogs),
                 QStringList(QStringLiteral("Datei %1 kann nicht gesperrt werden: Zugriff verweigert.")
                                 .arg(QDir::toNativeSeparators(app.path(QStringLiteral("mail.vl"))))));
        QVERIFY(window.memo()->isReadOnly());
    });
    QCOMPARE(code, 0);
}

void ReadOnlyShareTest::commandLineServesEveryRole()
{
    QFETCH(int, role);
    AppFixture app;
    app.writeStandardSet();
    MakeReadOnly(app);
    const int code = RunInChildAs(user_, 022, [&] {
        // Runs the program once with the role's password and returns its exit code and its output,
        // errors appended. The exact comparison for "show" therefore also fails if anything is
        // written to standard error.
        const auto run = [&](const QStringList& arguments) {
            QProcess cli;
            cli.start(QStringLiteral(ZH_CLI_PATH),
                      QStringList{QStringLiteral("--program-dir"), app.folder(),
                                  QStringLiteral("--password-stdin")} +
                          arguments);
            cli.write(kPasswords[role] + '\n');
            // Ends the program's input after the one password line, so a further read meets the
            // end of input instead of waiting.
            cli.closeWriteChannel();
            cli.waitForFinished(60000);
            return std::pair{cli.exitCode(), cli.readAllStandardOutput() + cli.readAllStandardError()};
        };
        const auto [treeCode, tree] = run({QStringLiteral("tree")});
        QCOMPARE(treeCode, 0);
        QVERIFY(tree.contains("    mail.vl\n"));
        const auto [showCode, shown] = run({QStringLiteral("show"), QStringLiteral("mail")});
        QCOMPARE(showCode, 0);
        QCOMPARE(shown, QByteArray("mail@example.org\n"));
        const auto [searchCode, found] = run({QStringLiteral("search"), QStringLiteral("4711")});
        QCOMPARE(searchCode, 0);
        QVERIFY(found.contains("giro.vl"));
    });
    QCOMPARE(code, 0);
}

QTEST_MAIN(ReadOnlyShareTest)
#include "tst_read_only_share.moc"
