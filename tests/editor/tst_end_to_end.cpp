// The whole road a user takes: the first start sets the passwords; an author
// imports a plain file with umlauts into a new entry, edits and saves it; a
// reader then reads the edited text.

#include "editor_controls.h"
#include "program_fixture.h"

#include "access/key_file.h"
#include "access/ui/security_dialog.h"
#include "catalogue/ui/catalogue_editor.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace zh;
using namespace zh::test;

namespace {

// Runs the program several times over one fixture folder, so that what one run writes is what the
// next run reads. Dialogs are answered from queues in f.dialogs: an answer is queued before the
// action that asks for it, and a modal answer is a callback that works the dialog's real controls
// and returns its result. The helpers here pick an editor node by its caption and send text to a
// widget as key events. Messages pile up in the same fixture across runs, so the counts checked
// later include those of earlier runs.
void ClickEditorNode(Tfedit& editor, const QString& caption)
{
    for (QTreeWidgetItemIterator it(ControlsOf(editor).Tree); *it; ++it) {
        if ((*it)->text(0) == caption) {
            ControlsOf(editor).Tree->setCurrentItem(*it);
            // Setting the current item from code emits no click signal, so the editor's click
            // handler is called by hand.
            editor.TreeClick();
            return;
        }
    }
    // QFAIL records the failure and returns from this helper alone; the calling test goes on to
    // its next statement.
    QFAIL(qPrintable("no node " + caption));
}

// Types the text key by key; QTest::keyClicks knows only ASCII keys.
void Type(QWidget* widget, const QString& text)
{
    // One event goes out per UTF-16 unit. The character travels in the event's text, not in its
    // key code, which is why Key_unknown serves for ü as well as for 7.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void importEditAndReadBack();
    void vanishedKeyFileIsWrittenWithTheKeySequenceInForce();
};

void EndToEndTest::importEditAndReadBack()
{
    AppFixture f;

    // First start: no key file. The passwords are set and the program ends.
    f.dialogs.modalAnswers.push_back([](QDialog& dialog) {
        // The cast is unchecked: it relies on the password dialog being the first modal dialog of
        // a start without a key file.
        auto& security = static_cast<TFSecurity&>(dialog);
        security.pwLesen->setText(QString::fromLatin1(kReadPassword));
        security.pwAutor->setText(QString::fromLatin1(kAuthorPassword));
        security.pwAdmin->setText(QString::fromLatin1(kAdminPassword));
        security.Button1->click();
        return security.result();
    });
    {
        // The block destroys this run before the next one begins. started() is false although the
        // passwords were accepted, because the program ends after setting them.
        Program first(f, {});
        QVERIFY(!first.started());
    }
    QVERIFY(QFile::exists(f.path(QStringLiteral("zettelhort.ovl"))));
    QVERIFY(MessageTexts(f.dialogs).contains(QStringLiteral("Das Programm wird nun beendet.")));

    QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("import")));
    const QString plain = f.path(QStringLiteral("import/zugang.txt"));
    // The literal is split after \x9f because a hex escape takes every hex digit that follows, and
    // the e of "Grüße" is one; joined, it would read as \x9fe.
    f.writeFile(QStringLiteral("import/zugang.txt"),
                "Gr\xc3\xbc\xc3\x9f"
                "e aus K\xc3\xb6ln\nPIN 1234\n");
    const QString umlauts = QStringLiteral("Grüße aus Köln\nPIN 1234\n");

    {
        Program author(f, kAuthorPassword);
        QVERIFY(author.started());
        QCOMPARE(author.headings(), QStringList());

        // The editor: a heading, a new entry under it, and the plain file imported into it.
        f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
            auto& editor = static_cast<Tfedit&>(dialog);
            f.dialogs.textAnswers.push_back(QStringLiteral("Privat"));
            ControlsOf(editor).Zweigplus->trigger();
            ClickEditorNode(editor, QStringLiteral("Privat"));
            ControlsOf(editor).Eintragplus->trigger();
            Type(ControlsOf(editor).Name, QStringLiteral("Zugänge"));
            f.dialogs.fileAnswers.push_back(plain);
            // Answers are button indexes: 0 picks the first of the three buttons compared below.
            f.dialogs.messageAnswers.push_back(0);  // the file is UTF-8
            ControlsOf(editor).BToeffnen->click();
            return int(QDialog::Rejected);
        });
        ControlOf(*author, "bteditbaum")->trigger();
        // One message from the first run plus the encoding question of the import make two.
        QVERIFY2(f.dialogs.messages.size() == 2, qPrintable(MessageTexts(f.dialogs).join('\n')));
        QCOMPARE(f.dialogs.messages.back().buttons, QStringList({"UTF-8", "Windows-1252", "Abbrechen"}));
        // The import leaves no readable copy behind: the plain file is gone from the import
        // folder.
        QVERIFY(!QFile::exists(plain));
        QCOMPARE(author.headings(), QStringList{"Privat"});

        author.click(QStringLiteral("Zugänge"));
        QCOMPARE(author.memoText(), umlauts);

        ControlOf(*author, "btedit")->trigger();
        // Typing goes in at the caret. The imported text ends in a line break, so "Tür 7" becomes
        // a third line.
        author->memo()->moveCursor(QTextCursor::End);
        Type(author->memo(), QStringLiteral("Tür 7"));
        ControlOf(*author, "btsave")->trigger();
        // Still two messages: saving raised none.
        QVERIFY2(f.dialogs.messages.size() == 2, qPrintable(MessageTexts(f.dialogs).join('\n')));
    }

    Program reader(f, kReadPassword);
    QVERIFY(reader.started());
    QVERIFY(!ControlOf(*reader, "btedit")->isVisible());
    reader.click(QStringLiteral("Zugänge"));
    QCOMPARE(reader.memoText(), umlauts + QStringLiteral("Tür 7"));
}

// The key file is deleted while the administrator works; the password change
// writes it anew with the key sequence in force, so every document still
// decrypts, in this run and after the next login.
void EndToEndTest::vanishedKeyFileIsWrittenWithTheKeySequenceInForce()
{
    AppFixture f;
    f.writeStandardSet();
    Program admin(f, kAdminPassword);
    QVERIFY(admin.started());
    QVERIFY(QFile::remove(f.path(QStringLiteral("zettelhort.ovl"))));

    // Starts as true, so the check for false below also fails if the password dialog never opened.
    // The empty list in shown works the same way, as it differs from three empty strings.
    bool renew = true;
    QString note;
    QStringList shown;
    f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        // Queued while the outer callback is running: the outer one answers the editor, this one
        // the password dialog that PWchange opens from inside it.
        f.dialogs.modalAnswers.push_back([&](QDialog& passwords) {
            auto& security = static_cast<TFSecurity&>(passwords);
            renew = security.newkey->isChecked();
            note = security.note->isHidden() ? QString() : security.note->text();
            // Read before the new passwords are typed in, so this is what the dialog itself put
            // into the fields.
            shown = {security.pwLesen->text(), security.pwAutor->text(), security.pwAdmin->text()};
            security.pwLesen->setText(QStringLiteral("neu-lesen"));
            security.pwAutor->setText(QStringLiteral("neu-autor"));
            security.pwAdmin->setText(QStringLiteral("neu-admin"));
            security.Button1->click();
            return security.result();
        });
        ControlsOf(static_cast<Tfedit&>(dialog)).PWchange->trigger();
        return int(QDialog::Rejected);
    });
    ControlOf(*admin, "bteditbaum")->trigger();

    QVERIFY(!renew);
    QCOMPARE(note, QStringLiteral("Die Schlüsseldatei fehlte und wird neu geschrieben."));
    QCOMPARE(shown, QStringList({"", "", ""}));
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(MessageTexts(f.dialogs).join('\n')));
    const std::optional<KeyFileContents> written = ReadKeyFile(f.path(QStringLiteral("zettelhort.ovl")));
    QVERIFY(written);
    QCOMPARE(written->keySequence, f.keySequence);
    QCOMPARE(written->pass.slot(1), QByteArray("neu-lesen"));
    // The running session keeps its old sequence too, so the document opened next is decrypted
    // with an unchanged key.
    QCOMPARE(admin->session().KeySequence.view().toByteArray(), f.keySequence);
    admin.click(QStringLiteral("Girokonto"));
    QVERIFY(admin.memoText().startsWith(QStringLiteral("Konto 4711")));

    Program reader(f, "neu-lesen");
    QVERIFY(reader.started());
    reader.click(QStringLiteral("Mail"));
    QVERIFY(reader.memoText().startsWith(QStringLiteral("mail@example.org")));
}

// Expands to a main that creates the application object and runs the private slots. The moc file
// is included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
