// The renewal of the key from the password dialog: its own check box, no
// field left empty while it is ticked, the plan confirmed before anything
// changes, and the documents renewed with the run's key sequence.

#include "editor_controls.h"
#include "editor_fixture.h"

#include "access/key_file.h"
#include "access/ui/security_dialog.h"
#include "crypto/document.h"
#include "documents/key_mark.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace zh;
using namespace zh::test;

// Works the password dialog opened from the catalogue editor, once with the plan confirmed and
// once with it declined. The test writes a key file, gives the same key sequence to the session
// and encrypts one document with it, so that file, session and document agree at the start. It
// then compares them again: a declined plan must leave the old key in place, a confirmed one must
// move them together to a new key.
class KeyRenewalWindowTest : public QObject {
    Q_OBJECT

private slots:
    void renewsFromThePasswordDialog_data();
    void renewsFromThePasswordDialog();
};

void KeyRenewalWindowTest::renewsFromThePasswordDialog_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void KeyRenewalWindowTest::renewsFromThePasswordDialog()
{
    QFETCH(bool, confirmed);
    EditorFixture f;
    Tpass pass;
    pass.slot(1) = "lesen";
    pass.slot(2) = "autor";
    pass.slot(3) = "admin";
    // WriteKeyFile returns the key sequence it stored; the session and the document below are both
    // set up with it.
    const QByteArray oldKey = WriteKeyFile(f.session.KeyFile, pass, {}, true);
    f.session.KeySequence.assign(oldKey);
    const QByteArray plain = "Kontonummer 1234567890, PIN 4711\r\n";
    f.writeFile(QStringLiteral("giro.vl"),
                QByteArray::fromStdString(EncryptPlainText(plain.toStdString(), oldKey.toStdString())));
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open(3);

    bool offered = false;
    QStringList refusals;
    f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        offered = !security.renewKey->isHidden();
        security.renewKey->setChecked(true);
        // One empty field is enough to have the first click on Button1 refused; the dialog stays
        // usable for a second try.
        security.pwAutor->clear();
        QTest::mouseClick(security.Button1, Qt::LeftButton);
        for (const MessageRequest& message : f.dialogs.messages)
            refusals.append(message.text);
        // Cleared after being copied to refusals, so that the first message found after the run is
        // the plan and not this error.
        f.dialogs.messages.clear();
        security.pwAutor->setText(QStringLiteral("autor2"));
        QTest::mouseClick(security.Button1, Qt::LeftButton);
        return security.result();
    });
    f.dialogs.messageAnswers = {0, confirmed ? 0 : 1};  // the error's button, then the plan's question
    ControlsOf(e).PWchange->trigger();

    QVERIFY(offered);
    QCOMPARE(refusals, QStringList(QStringLiteral("Passwörter dürfen nicht leer sein!")));
    QVERIFY(!f.dialogs.messages.isEmpty());
    QVERIFY(f.dialogs.messages.first().text.contains(QStringLiteral("Schlüsselmarke")));
    const std::optional<KeyFileContents> stored = ReadKeyFile(f.session.KeyFile);
    // Declined: neither the session nor the key file may have changed, although the dialog itself
    // was accepted with a new password.
    if (!confirmed) {
        QCOMPARE(f.session.KeySequence.view().toByteArray(), oldKey);
        QCOMPARE(stored->keySequence, oldKey);
        return;
    }
    const QByteArray newKey = f.session.KeySequence.view().toByteArray();
    QVERIFY(newKey != oldKey);
    QCOMPARE(stored->keySequence, newKey);
    QCOMPARE(stored->pass.slot(2), QByteArray("autor2"));
    // The plain text must survive the re-encryption byte for byte, its CRLF included.
    QCOMPARE(f.decrypt(QStringLiteral("giro.vl")), plain);
    QCOMPARE(ReadKeyMark(f.folder())->mark, KeyMarkOf(newKey));
    QVERIFY(f.dialogs.messages.last().text.contains(QStringLiteral("Kopieren Sie die neue Schlüsseldatei")));
}

QTEST_MAIN(KeyRenewalWindowTest)
#include "tst_key_renewal_window.moc"
