// The window and a renewal of the key. Renewed by another program while the
// window runs: the live view keeps the shown text instead of showing the new
// bytes as garbage, and the next save is refused with the text kept, offering
// a new login and a new name, or the end. Renewed by the window itself: the
// live view waits, and the shown document is read anew under the new key.

#include "app_fixture.h"

#include "access/renewed_key_file.h"
#include "access/ui/security_dialog.h"
#include "app/checked_save.h"
#include "app/editor_command.h"
#include "catalogue/renewal_scope.h"
#include "catalogue/ui/catalogue_editor.h"
#include "crypto/document.h"
#include "documents/key_mark.h"
#include "documents/key_renewal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace zh;
using namespace zh::test;

namespace {

const QString kGiroShown = QStringLiteral("Konto 4711\nPIN 1234\n");

Tpass NewPasswords()
{
    Tpass pass;
    pass.slot(1) = "lesen2";
    pass.slot(2) = "autor2";
    pass.slot(3) = "admin2";
    return pass;
}

// What another program in the same program folder does: renews the key.
// The fixture's key sequence becomes the new one.
void RenewElsewhere(AppFixture& app)
{
    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    const KeyRenewalPlan plan = PlanKeyRenewal(keyFile, app.folder(), app.path(QStringLiteral("content.txt")),
                                               DocumentKeys{app.keySequence});
    RenewedKeyFile renewed = MakeRenewedKeyFile(NewPasswords(), KeyFileFormat::Plain, keyFile);
    RenewKey(plan.request(true), DocumentKeys{app.keySequence}, DocumentKeys{renewed.keySequence},
             renewed.bytes);
    app.keySequence = renewed.keySequence;
}

void Activate(TFmain& window)
{
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
}

}  // namespace

class RenewedKeyTest : public QObject {
    Q_OBJECT

private slots:
    void saveAfterRenewalElsewhere_data();
    void saveAfterRenewalElsewhere();
    void ownRenewalShowsTheDocumentAnew();
    void loginRefusesAFolderItCannotRead_data();
    void loginRefusesAFolderItCannotRead();
};

void RenewedKeyTest::saveAfterRenewalElsewhere_data()
{
    QTest::addColumn<int>("answer");  // the question's button
    QTest::newRow("new login, new name") << 0;
    QTest::newRow("end") << 1;
    QTest::newRow("back to editing") << 2;
}

void RenewedKeyTest::saveAfterRenewalElsewhere()
{
    QFETCH(int, answer);
    AppFixture app;
    TFmain& window = app.startWithStandardSet(kAuthorPassword);
    QVERIFY(app.started);
    QVERIFY(app.showActive());
    app.clickNode(QStringLiteral("Girokonto"));
    QCOMPARE(app.memoText(), kGiroShown);
    const QByteArray oldKey = app.keySequence;

    RenewElsewhere(app);
    const QByteArray renewedGiro = app.readFile(QStringLiteral("giro.vl"));
    const QString refusal =
        KeyMarkMismatchMessage(window.session().KeyFile, window.session().DataDir, window.session().KeyFile);
    // The live view sees the change and keeps the text it showed.
    Activate(window);
    QCOMPARE(app.memoText(), kGiroShown);
    QCOMPARE(window.statusText(2), refusal);

    app.startEditing(QStringLiteral("mein"));
    app.dialogs.messageAnswers = {answer};
    if (answer == 0) {
        // The old password first: refused, and asked again; then the new one.
        app.scriptLogin(kAuthorPassword);
        app.dialogs.messageAnswers = {0, 0, 0};  // the question, the refusal's OK, the question
        app.scriptLogin("autor2");
        app.dialogs.textAnswers = {QStringLiteral("giro-mein")};
    }
    QTest::keyClick(window.memo(), Qt::Key_S, Qt::ControlModifier);

    QVERIFY2(!app.dialogs.messages.isEmpty(), qPrintable(window.statusText(2)));
    const MessageRequest& question = app.dialogs.messages.front();
    QCOMPARE(question.text, RenewedKeyQuestion(refusal));
    QCOMPARE(
        question.buttons,
        (QStringList{"&Neu anmelden und unter neuem Namen speichern", "Programm &beenden", "&Abbrechen"}));
    QCOMPARE(app.readFile(QStringLiteral("giro.vl")), renewedGiro);
    switch (answer) {
    case 0:
        QCOMPARE(MessageTexts(app.dialogs).at(1), QStringLiteral("Falsches Passwort."));
        QCOMPARE(window.session().KeySequence.view().toByteArray(), app.keySequence);
        QCOMPARE(app.decryptFile(QStringLiteral("giro-mein.vl")),
                 QByteArray("Konto 4711\r\nPIN 1234\r\nmein"));
        // The entry is shown again, now read with the new key.
        QCOMPARE(app.memoText(), kGiroShown);
        QVERIFY(window.memo()->isReadOnly());
        QCOMPARE(window.statusText(2), SavedUnderNewNameNote(app.path(QStringLiteral("giro-mein.vl"))));
        break;
    case 1:
        QVERIFY(app.dialogs.ended());
        QVERIFY(!QFile::exists(app.path(QStringLiteral("giro-mein.vl"))));
        break;
    case 2:
        QCOMPARE(app.dialogs.messages.size(), 1);
        QCOMPARE(window.session().KeySequence.view().toByteArray(), oldKey);
        QCOMPARE(app.memoText(), kGiroShown + QStringLiteral("mein"));
        QVERIFY(!window.memo()->isReadOnly());
        QVERIFY(window.modified());
        break;
    }
}

// The administrator renews the key from the catalogue editor's password
// dialog while the main window shows a document: afterwards the window holds
// the new key, shows the same text, and saves over the renewed document
// without asking, as nobody else changed it.
void RenewedKeyTest::ownRenewalShowsTheDocumentAnew()
{
    AppFixture app;
    app.commands.editCatalogue = OpenCatalogueEditor;
    TFmain& window = app.startWithStandardSet(kAdminPassword);
    QVERIFY(app.started);
    QVERIFY(app.showActive());
    app.clickNode(QStringLiteral("Girokonto"));
    const QByteArray oldKey = app.keySequence;

    app.dialogs.modalAnswers.push_back([](QDialog& editor) {
        ControlOf(editor, "PWchange")->trigger();
        return int(QDialog::Rejected);
    });
    app.dialogs.modalAnswers.push_back([](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        security.renewKey->setChecked(true);
        security.pwLesen->setText(QStringLiteral("lesen2"));
        security.pwAutor->setText(QStringLiteral("autor2"));
        security.pwAdmin->setText(QStringLiteral("admin2"));
        QTest::mouseClick(security.Button1, Qt::LeftButton);
        return security.result();
    });
    ControlOf(window, "bteditbaum")->trigger();

    QVERIFY2(app.dialogs.messages.size() >= 2, qPrintable(MessageTexts(app.dialogs).join(u'\n')));
    QVERIFY(
        app.dialogs.messages.last().text.contains(QStringLiteral("Kopieren Sie die neue Schlüsseldatei")));
    const QByteArray newKey = window.session().KeySequence.view().toByteArray();
    QVERIFY(newKey != oldKey);
    app.keySequence = newKey;
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), QByteArray("Konto 4711\r\nPIN 1234\r\n"));
    QCOMPARE(app.memoText(), kGiroShown);
    QCOMPARE(window.statusText(2), QString());

    app.dialogs.messages.clear();
    QApplication::setActiveWindow(&window);  // back from the progress dialog
    QVERIFY(QTest::qWaitForWindowActive(&window));
    app.startEditing(QStringLiteral("neu"));
    QVERIFY(!window.memo()->isReadOnly());
    QTest::keyClick(window.memo(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(MessageTexts(app.dialogs), QStringList());
    QCOMPARE(app.decryptFile(QStringLiteral("giro.vl")), QByteArray("Konto 4711\r\nPIN 1234\r\nneu"));
}

void RenewedKeyTest::loginRefusesAFolderItCannotRead_data()
{
    QTest::addColumn<bool>("renewing");
    QTest::addColumn<QString>("said");
    QTest::newRow("another key's folder") << false << QStringLiteral("gehört nicht zum Datenordner");
    QTest::newRow("renewal under way") << true << QStringLiteral("wird gerade der Schlüssel erneuert");
}

// A program whose key file is not the data folder's says so at the login
// and ends, instead of showing the documents as garbage; so does one that
// finds the folder's key being renewed (half of it may be renewed already).
void RenewedKeyTest::loginRefusesAFolderItCannotRead()
{
    QFETCH(bool, renewing);
    QFETCH(QString, said);
    AppFixture app;
    app.writeStandardSet();
    const QByteArray markKey =
        renewing ? app.keySequence : QByteArray("die Sequenz einer anderen Schlüsseldatei");
    WriteKeyMark(app.folder(), {KeyMarkOf(markKey), QStringLiteral("/anderswo/zettelhort.ovl"), renewing});
    app.scriptLogin(kAuthorPassword);
    TFmain& window = app.start();

    QVERIFY(!app.started);
    QVERIFY(app.dialogs.ended());
    QCOMPARE(app.dialogs.messages.size(), 1);
    QVERIFY2(app.dialogs.messages.front().text.contains(said), qPrintable(app.dialogs.messages.front().text));
    QCOMPARE(app.memoText(), QString());
    QVERIFY(window.tree()->topLevelItemCount() == 0);
}

QTEST_MAIN(RenewedKeyTest)
#include "tst_renewed_key.moc"
