// The login with its roles, the first start, and the password dialog.

#include "app_fixture.h"

#include "../platform/test_files.h"
#include "access/key_file.h"
#include "access/password_change.h"
#include "access/password_generator.h"
#include "access/protected_key_file.h"
#include "access/ui/security_dialog.h"
#include "access/unlock.h"
#include "platform/temp_files.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

using namespace zh;
using namespace zh::test;

// Tests how a key file and a typed password become a role and a key sequence, and how the password
// dialog writes a key file back. One group starts the whole program in a prepared folder; the
// other calls the password change directly with a key file and a key sequence. In both, scripted
// answers work on the real dialog's fields and buttons, note what it showed, and the checks follow
// once the call has returned. The key file is then read again from disk, so what was really stored
// counts.
Q_DECLARE_METATYPE(zh::test::SpecialFile)

namespace {

// The nine role-dependent commands of the main window, in the order of the
// visibility table; the tenth, the editor's "Passwort", follows the role table too.
const QStringList kRoleCommands = {
    QStringLiteral("btedit"),   QStringLiteral("btedit1"),    QStringLiteral("btsave"),
    QStringLiteral("btsave1"),  QStringLiteral("bteditbaum"), QStringLiteral("btDateineu"),
    QStringLiteral("MnDelete"), QStringLiteral("mnRename"),   QStringLiteral("btverzneu")};

// Keeps the order of the command list, so the result can be compared with a part of that list
// directly. Each name must belong to an action of the window, since the pointer found is used
// unchecked.
QStringList VisibleRoleCommands(const TFmain& window)
{
    QStringList visible;
    for (const QString& name : kRoleCommands)
        if (window.findChild<QAction*>(name)->isVisible())
            visible.append(name);
    return visible;
}

// A password dialog's answer: fill the three fields and press OK until the
// dialog accepts or the given number of tries is used up.
std::function<int(QDialog&)> FillPasswords(QString read, QString author, QString admin,
                                           bool* renewSeen = nullptr, QString* readShown = nullptr)
{
    // The texts are copied because the lambda runs long after the function has returned. The two
    // pointers are copied as pointers, so their targets must live until the dialog has been
    // answered.
    return [=](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        // Read before the fields are filled, to catch what the dialog offers by itself.
        if (renewSeen)
            *renewSeen = security.newkey->isChecked();
        if (readShown)
            *readShown = security.pwLesen->text();
        security.pwLesen->setText(read);
        security.pwAutor->setText(author);
        security.pwAdmin->setText(admin);
        security.Button1->click();
        return security.result();
    };
}

// The committed protected key file (tests/access/data): its key sequence
// encrypts the documents.
const QByteArray kProtectedKeySequence = "Schl\xfcssel-Probe\x01\xfe";

// Lays out a folder with a protected key file in place of the plain one of the standard set. A
// failed check in here leaves just this helper, and the test goes on without the files.
void WriteProtectedSet(AppFixture& app)
{
    QFile fixture(QStringLiteral(ZH_KEY_FILE_DATA "/protected.ovl"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    app.writeFile(QStringLiteral("zettelhort.ovl"), fixture.readAll());
    // Set before the document is written, since the fixture encrypts with this sequence; with
    // another one the login would succeed and the text stay unreadable.
    app.keySequence = kProtectedKeySequence;
    app.writeCatalogue();
    app.writeDocument(QStringLiteral("giro.vl"), "Konto 4711\r\nPIN 1234\r\n");
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row with a fixture and folder of its own.
class LoginTest : public QObject {
    Q_OBJECT

private slots:
    void roleFromPassword_data();
    void roleFromPassword();
    void loginDialogShape();
    void refusedLoginEndsTheProgram_data();
    void refusedLoginEndsTheProgram();
    void shortKeyFileEndsWithErrorBox();
    void occupiedKeyFilePathIsNoFirstStart_data();
    void occupiedKeyFilePathIsNoFirstStart();
    void firstStartWritesKeyFileAndEnds();
    void firstStartCancelledWritesNothing();
    void firstStartSafeguards();
    void passwordDialogRefusals_data();
    void passwordDialogRefusals();
    void passwordChangeKeepsKeySequence();
    void keyFileChangedWhileDialogOpen_data();
    void keyFileChangedWhileDialogOpen();
    void startRemovesTempFilesOfEndedWriters();
    void protectedKeyFileLogin_data();
    void protectedKeyFileLogin();
    void damagedProtectedKeyFileEndsWithErrorBox();
    void protectedPasswordDialogKeepsEmptySlots();
    void keyFileReplacedSinceLoginAsksAllThree();
};

void LoginTest::roleFromPassword_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("roleName");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("read") << kReadPassword << "Nur lesen" << QStringList();
    // The first eight of the nine commands: an author gets all but the last, "btverzneu", which is
    // left to the administrator.
    QTest::newRow("author") << kAuthorPassword << "Autor" << kRoleCommands.mid(0, 8);
    QTest::newRow("admin") << kAdminPassword << "Administrator" << kRoleCommands;
}

void LoginTest::roleFromPassword()
{
    QFETCH(QByteArray, password);
    QFETCH(QString, roleName);
    QFETCH(QStringList, visible);
    AppFixture app;
    TFmain& window = app.startWithStandardSet(password);
    QVERIFY(app.started);
    QVERIFY(!app.dialogs.ended());
    // Roles are numbered by rising rights: 1 reads, 2 writes, 3 administers. 0 stands for no
    // login.
    QCOMPARE(window.session().Role, int(roleName == "Nur lesen" ? 1 : roleName == "Autor" ? 2 : 3));
    QCOMPARE(window.statusText(0), roleName);
    QCOMPARE(VisibleRoleCommands(window), visible);
    QVERIFY(app.dialogs.messages.isEmpty());
    // The session holds the same key sequence whatever the role; the role decides about commands,
    // not about which documents can be decrypted.
    QCOMPARE(window.session().KeySequence.view().toByteArray(), app.keySequence);
}

void LoginTest::loginDialogShape()
{
    AppFixture app;
    app.writeStandardSet();
    QString caption, label;
    bool othersHidden = false, noCloseButton = false, masked = false;
    // The findings are stored and checked after the start, because the test macros return without
    // a value and cannot stand in a lambda that returns an int.
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& login = static_cast<TFSecurity&>(dialog);
        caption = login.windowTitle();
        label = login.Label2->text();
        // The one dialog class serves the login and the password change. For the login the
        // author's field takes the password of any role, and the other fields and the key box are
        // hidden.
        othersHidden = login.Label1->isHidden() && login.Label3->isHidden() && login.pwLesen->isHidden() &&
            login.pwAdmin->isHidden() && login.newkey->isHidden() && !login.pwAutor->isHidden();
        noCloseButton = !(login.windowFlags() & Qt::WindowCloseButtonHint);
        login.pwAutor->setText(QString::fromLatin1(kReadPassword));
        // Checks the mode and what is really painted: "lesen" must appear as five asterisks.
        masked = login.pwAutor->echoMode() == QLineEdit::Password &&
            login.pwAutor->displayText() == QString(kReadPassword.size(), u'*');
        // Logs in properly, so that the start can run to its end and return.
        login.Button1->click();
        return login.result();
    });
    app.start();
    QCOMPARE(caption, QStringLiteral("Anmeldung"));
    QCOMPARE(label, QStringLiteral("Passwort:"));
    QVERIFY(othersHidden);
    QVERIFY(noCloseButton);
    QVERIFY(masked);
}

void LoginTest::refusedLoginEndsTheProgram_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Abbruch") << true << QString();
    // Passwords are compared byte for byte: another case or a space at the end is another
    // password.
    QTest::newRow("other case") << false << QStringLiteral("Autor");
    QTest::newRow("added space") << false << QStringLiteral("autor ");
    QTest::newRow("empty") << false << QString();
    // The check mark has no code in Windows-1252. If the conversion dropped it, "autor" would
    // remain and the login would succeed.
    QTest::newRow("not in Windows-1252") << false << QStringLiteral("autor\u2713");
}

void LoginTest::refusedLoginEndsTheProgram()
{
    QFETCH(bool, cancel);
    QFETCH(QString, typed);
    AppFixture app;
    app.writeStandardSet();
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& login = static_cast<TFSecurity&>(dialog);
        login.pwAutor->setText(typed);
        (cancel ? login.Button2 : login.Button1)->click();
        return login.result();
    });
    // The start returns even when the login is refused. The end of the program is then a counted
    // request, and the window can still be examined.
    TFmain& window = app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.endCount, 1);
    QCOMPARE(window.session().Role, 0);
    QVERIFY(app.dialogs.messages.isEmpty());  // no message, no second try
    // One try is all a login gets, while the unlock of a running window asks again after a
    // refusal.
    QCOMPARE(app.dialogs.modalCount, 1);
    // The documents are there and would be shown after a login, so an empty memo means that none
    // was opened.
    QVERIFY(window.memo()->toPlainText().isEmpty());  // nothing was decrypted
    QVERIFY(VisibleRoleCommands(window).isEmpty());
}

void LoginTest::shortKeyFileEndsWithErrorBox()
{
    AppFixture app;
    app.writeStandardSet();
    const QByteArray whole = app.readFile(QStringLiteral("zettelhort.ovl"));
    // Half of the file breaks off within its content. The damage must be found while reading,
    // before anyone is asked for a password.
    app.writeFile(QStringLiteral("zettelhort.ovl"), whole.left(whole.size() / 2));
    TFmain& window = app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.endCount, 1);
    QCOMPARE(app.dialogs.modalCount, 0);  // no login dialog
    // The reader's own error text reaches the user in one box, and the program ends after it.
    QCOMPARE(app.dialogs.messages.size(), 1);
    const MessageRequest& box = app.dialogs.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Zettelhort"));
    QCOMPARE(box.text, QStringLiteral("Versuch hinter dem Dateiende zu lesen."));
    QCOMPARE(box.icon, MessageIcon::Error);
    QVERIFY(VisibleRoleCommands(window).isEmpty());
}

void LoginTest::occupiedKeyFilePathIsNoFirstStart_data()
{
    // A column of this type needs the metatype declaration at the top, without which QFETCH could
    // not carry the value.
    QTest::addColumn<SpecialFile>("kind");
    for (const SpecialFile kind : {SpecialFile::DanglingLink, SpecialFile::Fifo, SpecialFile::Folder})
        QTest::newRow(SpecialFileName(kind)) << kind;
}

// The first start would write a new key sequence over the path; a FIFO
// would hang the start before any window appears.
void LoginTest::occupiedKeyFilePathIsNoFirstStart()
{
    // The path is taken in all three cases, though a dangling link looks absent to a plain test
    // for existence. Treating it as absent would begin a first start.
    QFETCH(SpecialFile, kind);
    AppFixture app;
    app.writeCatalogue();
    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    QVERIFY(MakeSpecialFile(kind, keyFile));
    // Opening a FIFO for reading waits for a writer. That this call returns at all shows that the
    // kind of file is looked at before it is opened.
    app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.modalCount, 0);  // neither the first start's dialog nor the login
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList{QStringLiteral("Die Schlüsseldatei %1 ist keine gewöhnliche Datei.").arg(keyFile)});
    // The question follows links, so a key file written through the dangling link would be found
    // here as an ordinary file.
    QCOMPARE(QFileInfo(keyFile).isFile(), false);
}

// With a catalogue but no key file the program asks for three new passwords, writes the file and
// ends; the next start is the first with a login.
void LoginTest::firstStartWritesKeyFileAndEnds()
{
    AppFixture app;
    app.writeCatalogue();
    bool renew = false;
    // A text no dialog would show, so an empty value afterwards proves that the field was really
    // read.
    QString readShown = QStringLiteral("unset");
    app.dialogs.modalAnswers.push_back(FillPasswords(QStringLiteral("l\u00e4sen"), QStringLiteral("autor"),
                                                     QStringLiteral("admin\u20ac"), &renew, &readShown));
    TFmain& window = app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.endCount, 1);
    // The box for a new key sequence is ticked beforehand, since there is no earlier sequence to
    // keep.
    QVERIFY(renew);
    QVERIFY(readShown.isEmpty());  // no preset read password
    QCOMPARE(MessageTexts(app.dialogs), QStringList{QStringLiteral("Das Programm wird nun beendet.")});
    QCOMPARE(app.dialogs.messages.front().caption, QStringLiteral("Zettelhort"));
    QCOMPARE(app.dialogs.messages.front().buttons, QStringList{QStringLiteral("OK")});

    const auto stored = ReadKeyFile(app.path(QStringLiteral("zettelhort.ovl")));
    QVERIFY(stored.has_value());
    // Passwords are stored in Windows-1252: the umlaut becomes the single byte E4, and the euro
    // sign in the third password becomes 80.
    QCOMPARE(stored->pass.slot(1), QByteArray("l\xe4sen"));
    QCOMPARE(stored->pass.slot(2), QByteArray("autor"));
    QCOMPARE(stored->pass.slot(3), QByteArray("admin\x80"));
    // The new key sequence has 64 bytes, and the session holds the very one that was written.
    QCOMPARE(stored->keySequence.size(), 64);
    QCOMPARE(window.session().KeySequence.view().toByteArray(), stored->keySequence);
}

void LoginTest::firstStartSafeguards()
{
    // Documents of an earlier key sequence lie in the folder: the dialog says a
    // new one will not open them, shows each password's strength and can show
    // what was typed; a weak password is warned about, not refused.
    AppFixture app;
    app.writeCatalogue();
    app.writeDocument(QStringLiteral("giro.vl"), "Konto");
    // A random password, new in each run, so the checks of its strength below allow for more than
    // one result.
    const QString strong = GeneratePassword(PasswordRules{});
    QString note, strengthNote, readStrength, authorStrength, shownText;
    bool maskedFirst = false, shownAfter = false;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        // Shown for real, because visibility and mouse clicks depend on it; the scripted answer
        // itself shows nothing.
        security.show();
        // Wrapped in a lambda of its own, since QVERIFY returns without a value and the answer
        // must return an int. If it fails, the test is marked as failed and the answer still goes
        // on.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&security)); }();
        note = security.note->isVisible() ? security.note->text() : QString();
        strengthNote = security.strengthNote->text();
        QTest::keyClicks(security.pwLesen, QStringLiteral("1"));
        QTest::keyClicks(security.pwAutor, strong);
        QTest::keyClicks(security.pwAdmin, QStringLiteral("admin"));
        readStrength = security.strengthLesen->text();
        authorStrength = security.strengthAutor->text();
        maskedFirst = security.pwAutor->displayText() == QString(strong.size(), u'*');
        // Aims at the left edge at half height, where the box to tick is drawn; the middle of a
        // wide widget may lie beside its text.
        QTest::mouseClick(security.showPasswords, Qt::LeftButton, {},
                          QPoint(8, security.showPasswords->height() / 2));
        shownAfter = security.pwAutor->displayText() == strong;
        QTest::mouseClick(security.Button1, Qt::LeftButton);
        return security.result();
    });
    app.start();
    // The number is that of the documents found in the folder, here the one written above.
    QVERIFY2(note.startsWith(QStringLiteral("Hier liegen schon 1 Dokument(e).")), qPrintable(note));
    QVERIFY(note.contains(QStringLiteral("zettelhort-cli restore")));
    QVERIFY2(strengthNote.startsWith(QStringLiteral("Ungeschützte Schlüsseldatei")),
             qPrintable(strengthNote));
    QVERIFY2(readStrength.startsWith(QStringLiteral("sehr schwach (")) &&
                 readStrength.endsWith(QStringLiteral("leicht zu erraten")),
             qPrintable(readStrength));
    // Chance patterns in a random password may cost it a class, never the warning.
    QVERIFY2((authorStrength.startsWith(QStringLiteral("sehr stark (")) ||
              authorStrength.startsWith(QStringLiteral("stark ("))) &&
                 !authorStrength.endsWith(QStringLiteral("leicht zu erraten")),
             qPrintable(authorStrength));
    QVERIFY(maskedFirst);
    QVERIFY(shownAfter);
    const auto stored = ReadKeyFile(app.path(QStringLiteral("zettelhort.ovl")));
    QVERIFY(stored.has_value());
    // The password rated "sehr schwach" was stored all the same: the rating informs and does not
    // refuse.
    QCOMPARE(stored->pass.slot(1), QByteArray("1"));
    QCOMPARE(stored->pass.slot(2), strong.toLatin1());
}

void LoginTest::firstStartCancelledWritesNothing()
{
    AppFixture app;
    app.writeCatalogue();
    app.dialogs.modalAnswers.push_back([](QDialog& dialog) {
        static_cast<TFSecurity&>(dialog).Button2->click();
        return dialog.result();
    });
    app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.endCount, 1);
    // The same closing message as after a written file: without a key file there is nothing to go
    // on with either way.
    QCOMPARE(MessageTexts(app.dialogs), QStringList{QStringLiteral("Das Programm wird nun beendet.")});
    QVERIFY(!QFile::exists(app.path(QStringLiteral("zettelhort.ovl"))));
}

void LoginTest::passwordDialogRefusals_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("message");
    // A filler that breaks no rule, so each row is refused for the one field it spoils.
    const QString ok = QStringLiteral("gut");
    QTest::newRow("empty read") << QString() << ok << "Passwörter dürfen nicht leer sein!";
    QTest::newRow("empty admin") << ok << QString() << "Passwörter dürfen nicht leer sein!";
    // One byte over the limit of 255.
    QTest::newRow("256 bytes") << QString(256, QLatin1Char('x')) << ok
                               << "Passwörter dürfen höchstens 255 Zeichen lang sein!";
    // An umlaut takes one byte in Windows-1252, so this is 256 bytes again, and the length is what
    // gets refused, not the characters.
    QTest::newRow("256 umlauts") << QString(256, QChar(0xe4)) << ok
                                 << "Passwörter dürfen höchstens 255 Zeichen lang sein!";
    QTest::newRow("not in Windows-1252")
        << ok << QStringLiteral("a\u2713b")
        << "Passwörter dürfen nur Zeichen des Zeichensatzes Windows-1252 enthalten!";
}

void LoginTest::passwordDialogRefusals()
{
    QFETCH(QString, read);
    QFETCH(QString, admin);
    QFETCH(QString, message);
    AppFixture app;
    // The password change needs no window and no documents, just the key file, so nothing is
    // started here.
    app.writeKeyFile();
    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    const QByteArray before = app.readFile(QStringLiteral("zettelhort.ovl"));
    bool stillOpenAfterRefusal = false;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        security.pwLesen->setText(read);
        security.pwAutor->setText(QStringLiteral("autor"));
        security.pwAdmin->setText(admin);
        security.Button1->click();
        // An accepted dialog would have the result 1. Zero means that OK did not get through, and
        // the dialog must then be ended with the other button.
        stillOpenAfterRefusal = security.result() == 0;
        security.Button2->click();
        return security.result();
    });
    LockedSecret keySequence(app.keySequence);
    QByteArray noDigest;  // a plain file has no slots to keep
    // False tells the caller that nothing was written. The file and the key sequence handed in
    // must both be as before.
    QVERIFY(!pwchangeclick(app.dialogs, keyFile, keySequence, KeyFileFormat::Plain, noDigest));
    QVERIFY(stillOpenAfterRefusal);
    QCOMPARE(MessageTexts(app.dialogs), QStringList{message});
    const MessageRequest& box = app.dialogs.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Fehler"));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("Abbrechen")});
    QCOMPARE(app.readFile(QStringLiteral("zettelhort.ovl")), before);
    QCOMPARE(keySequence.view().toByteArray(), app.keySequence);
}

// Changes one of three passwords in a plain key file. The other two and the key sequence come from
// the file, so the documents stay readable without being encrypted again.
void LoginTest::passwordChangeKeepsKeySequence()
{
    AppFixture app;
    app.writeKeyFile();
    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    QStringList shown;
    QStringList masks;
    // Starts as true, so that a false value at the end must come from the dialog.
    bool renew = true;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        // A plain file gives its passwords back, so the fields can be filled with them; they are
        // still shown masked, five asterisks for each.
        shown = {security.pwLesen->text(), security.pwAutor->text(), security.pwAdmin->text()};
        masks = {security.pwLesen->displayText(), security.pwAutor->displayText(),
                 security.pwAdmin->displayText()};
        // Neither ticked nor open to ticking: the user cannot ask for a new key sequence by this
        // way.
        renew = security.newkey->isChecked() || security.newkey->isEnabled();
        security.pwAutor->setText(QStringLiteral("neu"));
        security.Button1->click();
        return security.result();
    });
    // Wrong on purpose. The change must replace it with the sequence in the file; if it were
    // written instead, the documents could no longer be opened.
    LockedSecret keySequence("stale");
    QByteArray noDigest;  // a plain file has no slots to keep
    QVERIFY(pwchangeclick(app.dialogs, keyFile, keySequence, KeyFileFormat::Plain, noDigest));
    QCOMPARE(shown, (QStringList{"lesen", "autor", "admin"}));
    QCOMPARE(masks, (QStringList{"*****", "*****", "*****"}));
    QVERIFY(!renew);
    QCOMPARE(keySequence.view().toByteArray(), app.keySequence);  // read anew from the file and kept
    const auto stored = ReadKeyFile(keyFile);
    QCOMPARE(stored->keySequence, app.keySequence);
    QCOMPARE(stored->pass.slot(2), QByteArray("neu"));
    QVERIFY(app.dialogs.messages.isEmpty());
}

void LoginTest::keyFileChangedWhileDialogOpen_data()
{
    QTest::addColumn<bool>("vanished");  // else written by another program
    QTest::addColumn<int>("answer");     // to the question, by button index
    // The answer is the index of the button: 0 overwrites, 1 keeps the other file, and -1 stands
    // for no question at all.
    QTest::newRow("changed, overwrite") << false << 0;
    QTest::newRow("changed, keep the other") << false << 1;
    QTest::newRow("vanished") << true << -1;
}

// The file changes after the dialog has read it and before OK. The change must notice this at the
// moment of writing, or another program's passwords would be lost without a word.
void LoginTest::keyFileChangedWhileDialogOpen()
{
    QFETCH(bool, vanished);
    QFETCH(int, answer);
    AppFixture app;
    app.writeKeyFile();
    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    QByteArray other;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        if (vanished) {
            QFile::remove(keyFile);
        } else {
            Tpass pass;
            pass.slot(1) = "fremd1";
            pass.slot(2) = "fremd2";
            pass.slot(3) = "fremd3";
            // Other passwords with the same key sequence: the question is about the file's content
            // as a whole, not just about the sequence.
            WriteKeyFile(keyFile, pass, app.keySequence, false);
            other = app.readFile(QStringLiteral("zettelhort.ovl"));
        }
        auto& security = static_cast<TFSecurity&>(dialog);
        security.pwAutor->setText(QStringLiteral("neu"));
        security.Button1->click();
        return security.result();
    });
    // An answer is queued just where a question is expected.
    if (answer >= 0)
        app.dialogs.messageAnswers.push_back(answer);
    LockedSecret keySequence(app.keySequence);
    QByteArray noDigest;  // a plain file has no slots to keep
    const bool wrote = pwchangeclick(app.dialogs, keyFile, keySequence, KeyFileFormat::Plain, noDigest);

    QCOMPARE(MessageTexts(app.dialogs),
             vanished ? QStringList() : QStringList{KeyFileChangedQuestion(keyFile)});
    // True for overwriting and for the vanished file, where there is nothing to lose and the file
    // is written anew without asking.
    QCOMPARE(wrote, answer != 1);
    if (answer == 1) {
        // Byte for byte what the other program wrote.
        QCOMPARE(app.readFile(QStringLiteral("zettelhort.ovl")), other);
    } else {
        const auto stored = ReadKeyFile(keyFile);
        QCOMPARE(stored->pass.slot(2), QByteArray("neu"));
        QCOMPARE(stored->keySequence, app.keySequence);
    }
}

// Before the login, in the program and data folder (one folder here).
void LoginTest::startRemovesTempFilesOfEndedWriters()
{
    AppFixture app;
    app.writeStandardSet();
    // Above the kernel's largest process id: a writer that certainly ended.
    const QString ended = QFile::decodeName(TempFileName(ThisHost(), 0x7ffffff0));
    // The name carries the host and the process id. This test's own process is running, so the
    // file must be taken for one still being written and be left alone.
    const QString running = QFile::decodeName(TempFileName(ThisHost(), ::getpid()));
    app.writeFile(ended, "halb");
    app.writeFile(running, "wird geschrieben");
    app.scriptLogin(kReadPassword);
    app.start();
    QVERIFY(app.started);
    QVERIFY(!QFile::exists(app.path(ended)));
    QVERIFY(QFile::exists(app.path(running)));
}

void LoginTest::protectedKeyFileLogin_data()
{
    // Given as bytes, since a protected file is opened with the encoded password: F6 is the umlaut
    // in Windows-1252.
    QTest::addColumn<QByteArray>("password");  // Windows-1252
    QTest::addColumn<int>("role");
    QTest::newRow("read") << QByteArray("lesen") << 1;
    QTest::newRow("author") << QByteArray("Aut\xf6r") << 2;
    QTest::newRow("admin") << QByteArray("Admin 2!") << 3;
    // The reader's password with a space added, which must not be trimmed into the right one.
    QTest::newRow("wrong") << QByteArray("lesen ") << 0;
}

void LoginTest::protectedKeyFileLogin()
{
    QFETCH(QByteArray, password);
    QFETCH(int, role);
    AppFixture app;
    WriteProtectedSet(app);
    app.scriptLogin(password);
    TFmain& window = app.start();
    QCOMPARE(window.session().Role, role);
    QVERIFY(app.dialogs.messages.isEmpty());
    if (role == 0) {
        QVERIFY(!app.started);
        QCOMPARE(app.dialogs.endCount, 1);
        // A refused password leaves no key sequence in the session, not even a part of one.
        QVERIFY(window.session().KeySequence.view().isEmpty());
        return;
    }
    QVERIFY(app.started);
    QCOMPARE(window.session().KeySequence.view().toByteArray(), kProtectedKeySequence);
    // The format is remembered with the login, because a later password change has to treat the
    // fields of a protected file differently.
    QCOMPARE(window.session().KeyFileFormatRead, std::optional(KeyFileFormat::Protected));
    // The text is readable, so the sequence taken from the file is the one that encrypted the
    // document.
    QVERIFY(app.memoText().startsWith(QStringLiteral("Konto 4711")));
}

void LoginTest::damagedProtectedKeyFileEndsWithErrorBox()
{
    AppFixture app;
    WriteProtectedSet(app);
    QByteArray bytes = app.readFile(QStringLiteral("zettelhort.ovl"));
    // One missing byte at the end is enough to count as damage, found before the login dialog
    // opens.
    app.writeFile(QStringLiteral("zettelhort.ovl"), bytes.left(bytes.size() - 1));
    app.start();
    QVERIFY(!app.started);
    QCOMPARE(app.dialogs.modalCount, 0);  // no login dialog
    QCOMPARE(MessageTexts(app.dialogs),
             QStringList{QStringLiteral("Die Schlüsseldatei %1 ist beschädigt.")
                             .arg(app.path(QStringLiteral("zettelhort.ovl")))});
}

// The passwords of a protected file are not known: the fields start empty, a
// field left empty keeps its slot, and the file stays protected.
void LoginTest::protectedPasswordDialogKeepsEmptySlots()
{
    AppFixture app;
    WriteProtectedSet(app);
    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    QStringList shown;
    QString note;
    bool renew = true;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        shown = {security.pwLesen->text(), security.pwAutor->text(), security.pwAdmin->text()};
        note = security.note->isHidden() ? QString() : security.note->text();
        renew = security.newkey->isChecked();
        security.pwAutor->setText(QStringLiteral("neu"));
        security.Button1->click();
        return security.result();
    });
    // The new author's slot must seal this sequence, and the passwords in the file could not
    // supply it; it comes from the login.
    LockedSecret keySequence(kProtectedKeySequence);
    // The digest identifies the file the login read. As it matches here, slots of empty fields may
    // be kept.
    QByteArray loginDigest = ReadKeyFile(keyFile)->digest;
    QVERIFY(pwchangeclick(app.dialogs, keyFile, keySequence, KeyFileFormat::Protected, loginDigest));
    QCOMPARE(shown, QStringList({"", "", ""}));
    QCOMPARE(note, QStringLiteral("Ein leeres Feld behält sein bisheriges Passwort."));
    QVERIFY(!renew);
    QVERIFY(app.dialogs.messages.isEmpty());
    QCOMPARE(keySequence.view().toByteArray(), kProtectedKeySequence);

    const std::optional<KeyFileContents> stored = ReadKeyFile(keyFile);
    QCOMPARE(stored->format(), KeyFileFormat::Protected);
    // Tries a password on the file just written and gives the role it opens and the key sequence
    // it yields.
    const auto roleOf = [&](const QByteArray& typed) { return UnlockKeyFile(*stored, typed, keyFile); };
    QCOMPARE(roleOf("lesen").role, AccessRole::ReadOnly);
    // The slot kept unchanged still leads to the same sequence as the new one, so both roles read
    // the same documents.
    QCOMPARE(roleOf("lesen").keySequence, kProtectedKeySequence);
    QCOMPARE(roleOf("neu").role, AccessRole::Author);
    // The replaced password opens nothing any more, while the reader's and the administrator's
    // still do.
    QCOMPARE(roleOf("Aut\xf6r").role, AccessRole::None);
    QCOMPARE(roleOf("Admin 2!").role, AccessRole::Administrator);
}

// Slots of empty fields are kept only while the key file is the one the
// login read: one that another wrote since may seal another key sequence.
void LoginTest::keyFileReplacedSinceLoginAsksAllThree()
{
    AppFixture app;
    WriteProtectedSet(app);
    app.scriptLogin("Admin 2!");
    TFmain& window = app.start();
    QVERIFY(app.started);
    const QString keyFile = app.path(QStringLiteral("zettelhort.ovl"));
    // Another's key file, written after the login: the same passwords, another key sequence.
    {
        // The same three passwords as in the fixture's file, so nothing but the key sequence tells
        // the two files apart.
        TypedPasswords same = EncodeNewPasswords(u"lesen", u"Aut\u00f6r", u"Admin 2!");
        // Filled by hand in place of a dialog, to write the file as another run with its own
        // sequence would.
        PasswordChangeStart other;
        other.format = KeyFileFormat::Protected;
        other.keySequence = "eine andere Sequenz";
        other.newFileCost = kMinimumKeyDerivationCost;
        // From here on the file on disk no longer matches the digest kept in the session.
        CommitPasswordChange(keyFile, same.pass, other);
        same.pass.wipe();
    }
    QString note = QStringLiteral("<none>");
    bool refusedWithEmptyFields = false;
    app.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        // The promise that an empty field keeps its password must be absent, because the kept slot
        // would open the other sequence.
        note = security.note->isHidden() ? QString() : security.note->text();
        security.pwAutor->setText(QStringLiteral("neu"));
        security.Button1->click();
        // With two fields empty OK is refused and the dialog stays open, so the same answer can
        // fill them and try again.
        refusedWithEmptyFields = security.result() == 0;
        security.pwLesen->setText(QStringLiteral("lesen2"));
        security.pwAdmin->setText(QStringLiteral("admin2"));
        security.Button1->click();
        return security.result();
    });
    LockedSecret keySequence(window.session().KeySequence.view());
    // The session's digest is handed over itself, not a copy: it is compared with the file now and
    // afterwards holds the digest of the file written.
    QVERIFY(pwchangeclick(app.dialogs, keyFile, keySequence, KeyFileFormat::Protected,
                          window.session().KeyFileDigestRead));
    QVERIFY(note.isEmpty());
    QVERIFY(refusedWithEmptyFields);

    // Every slot seals this run's key sequence, and none of the other file's stays.
    const std::optional<KeyFileContents> stored = ReadKeyFile(keyFile);
    QCOMPARE(stored->format(), KeyFileFormat::Protected);
    // One slot left from the other file would give that role "eine andere Sequenz" and with it
    // unreadable documents.
    for (const QByteArray typed : {"lesen2", "neu", "admin2"})
        QCOMPARE(UnlockKeyFile(*stored, typed, keyFile).keySequence, kProtectedKeySequence);
    for (const QByteArray typed : {"lesen", "Aut\xf6r", "Admin 2!"})
        QCOMPARE(UnlockKeyFile(*stored, typed, keyFile).role, AccessRole::None);
    // The file written now is this run's: a second change may keep its slots again.
    QCOMPARE(window.session().KeyFileDigestRead, stored->digest);
}

QTEST_MAIN(LoginTest)
#include "tst_login.moc"
