// The editor's documents: a plain file imported into an encrypted document,
// and a new empty document, each recorded in the entry the fields show.

#include "editor_controls.h"
#include "editor_fixture.h"

#include "app_fixture.h"

#include "catalogue/catalogue_edits.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace zh;
using namespace zh::test;

namespace {

// Opens the editor on the standard catalogue with the entry Mail in the
// fields and edit mode on.
Tfedit& OpenOnMail(EditorFixture& f)
{
    // The catalogue must be on disk before the editor opens on it. Tests that change the session's
    // folders do so before calling this function.
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    f.click(QStringLiteral("Mail"));
    ControlsOf(e).tbedit->trigger();
    return e;
}

// The messages show paths with the platform's separators, backslashes on Windows, so expected
// texts must be converted the same way.
QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Ends at the document's key on purpose: the tests append the expected name and a line break. The
// break matters, as without it "0d=x.vl" would also match an entry that names x.vl.vl.
const QByteArray kMailSection = "[B]\nRoot=Internet\n0b=Mail\n0d=";

}  // namespace

// Each test makes its own EditorFixture, so no files, queued answers or recorded messages pass
// from one test or row to the next.
class EditorDocumentsTest : public QObject {
    Q_OBJECT

private slots:
    void import_data();
    void import();
    void importText_data();
    void importText();
    void importDialog();
    void importNeverOverwrites_data();
    void importNeverOverwrites();
    void importOfMissingFileWritesNothing();
    void importWriteFailureKeepsPlainFile();
    void importWithHeadingInFields();
    void newDocument_data();
    void newDocument();
    void newDocumentRefused_data();
    void newDocumentRefused();
    void newEntryWithDocumentNeedsCaption();
    void readerMayNotMakeDocuments();
};

void EditorDocumentsTest::import_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("erase");
    QTest::addColumn<QString>("document");
    // Only the last extension gives way to .vl: a.b.txt becomes a.b.vl. A name without one, such
    // as notes, just gets .vl added.
    QTest::newRow("erased after encrypting") << "bank.txt" << true << "bank.vl";
    QTest::newRow("kept with delFile cleared") << "bank.txt" << false << "bank.vl";
    QTest::newRow("no extension") << "notes" << true << "notes.vl";
    QTest::newRow("two dots") << "a.b.txt" << true << "a.b.vl";
}

void EditorDocumentsTest::import()
{
    QFETCH(QString, source);
    QFETCH(bool, erase);
    QFETCH(QString, document);
    EditorFixture f;
    Tfedit& e = OpenOnMail(f);
    // The plain file lies in a subfolder, while the document is expected directly in the data
    // directory. This shows that only the file's name is taken over, not its folder.
    QDir(f.folder()).mkdir(QStringLiteral("import"));
    const QString plain = QStringLiteral("import/") + source;
    f.writeFile(plain, "Konto 4711\r\nPIN 1234\r\n");
    f.writeFile(QStringLiteral("mail.vl"), "alt");
    ControlsOf(e).delFile->setChecked(erase);

    // The dialogs are answered from queues, and click() runs the whole import before it returns.
    // The answer must therefore be there first.
    f.dialogs.fileAnswers.push_back(f.path(plain));
    ControlsOf(e).BToeffnen->click();

    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(MessageTexts(f.dialogs).join('\n')));
    QCOMPARE(f.decrypt(document), QByteArray("Konto 4711\r\nPIN 1234\r\n"));
    // The plain file is gone exactly when delFile was ticked.
    QCOMPARE(f.exists(plain), !erase);
    QCOMPARE(ControlsOf(e).pfad->text(), document);
    QVERIFY(f.catalogue().contains(kMailSection + document.toLatin1() + "\n"));
    QCOMPARE(f.readFile(QStringLiteral("mail.vl")), QByteArray("alt"));  // the former document stays
    // A successful import also saves the entry and ends edit mode. The refused and cancelled
    // imports below leave edit mode on.
    QVERIFY(!e.editMode());
}

void EditorDocumentsTest::importText_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<int>("answer");          // button of the encoding question; -1: not asked
    QTest::addColumn<QString>("difference");  // the lines the question shows
    QTest::addColumn<QByteArray>("stored");   // Windows-1252; null: nothing imported

    // The byte FC cannot occur in UTF-8, so there is only one reading and no question. The literal
    // is split because the "e" would otherwise be read as part of the hex escape before it.
    QTest::newRow("Windows-1252, not UTF-8") << QByteArray("Gr\xfc\xdf"
                                                           "e\r\n\x80 5")
                                             << -1 << QString()
                                             << QByteArray("Gr\xfc\xdf"
                                                           "e\r\n\x80 5");
    // ASCII reads the same in both encodings, so nothing is asked. A lone line feed is stored as
    // CR LF, and no line break is added at the end.
    QTest::newRow("ASCII only") << QByteArray("eins\nzwei") << -1 << QString() << QByteArray("eins\r\nzwei");
    // The length is given because the constructor would otherwise stop at the zero byte: 10 bytes
    // of text, the zero, and 7 more make 18. The text is cut there before the encoding is judged,
    // as the two bytes of the ü behind it raise no question.
    QTest::newRow("ends at a zero byte")
        << QByteArray("eins\r\nzwei\0drei \xc3\xbc", 18) << -1 << QString() << QByteArray("eins\r\nzwei");

    // Windows-1252 bytes that are valid UTF-8 too: the user says which they are.
    const QByteArray either("Konto\nPasswort: \xc3\xbcx9\n");
    const QString shown = QStringLiteral("Zeile 2 als UTF-8: Passwort: üx9\n"
                                         "Zeile 2 als Windows-1252: Passwort: Ã¼x9");
    // Taken as Windows-1252, the bytes C3 BC are kept and only the line breaks change.
    QTest::newRow("either: Windows-1252")
        << either << 1 << shown << QByteArray("Konto\r\nPasswort: \xc3\xbcx9\r\n");
    // Taken as UTF-8, C3 BC is one character, ü, and is stored as its single Windows-1252 byte FC.
    QTest::newRow("either: UTF-8") << either << 0 << shown << QByteArray("Konto\r\nPasswort: \xfcx9\r\n");
    // A null array stands for "nothing imported". The test body asks isNull(), which tells it
    // apart from an empty document.
    QTest::newRow("either: Abbrechen") << either << 2 << shown << QByteArray();
    // Even a byte order mark does not settle the question. Once UTF-8 is chosen the mark is
    // dropped, and the three bytes of the euro sign become the single byte 80.
    QTest::newRow("UTF-8 with byte order mark")
        << QByteArray("\xef\xbb\xbf\xe2\x82\xac 5\n") << 0
        << QStringLiteral("Zeile 1 als UTF-8: € 5\nZeile 1 als Windows-1252: ï»¿â‚¬ 5")
        << QByteArray("\x80 5\r\n");
}

void EditorDocumentsTest::importText()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(int, answer);
    QFETCH(QString, difference);
    QFETCH(QByteArray, stored);
    EditorFixture f;
    Tfedit& e = OpenOnMail(f);
    f.writeFile(QStringLiteral("text.txt"), fileBytes);

    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("text.txt")));
    // For rows without a question the -1 is queued as well but must never be used, which the check
    // for no messages below confirms.
    f.dialogs.messageAnswers.push_back(answer);
    ControlsOf(e).BToeffnen->click();

    if (answer < 0) {
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(MessageTexts(f.dialogs).join('\n')));
    } else {
        QCOMPARE(f.dialogs.messages.size(), 1);
        const MessageRequest& question = f.dialogs.messages[0];
        QCOMPARE(question.caption, QStringLiteral("Bestätigung"));
        QCOMPARE(question.icon, MessageIcon::Question);
        QCOMPARE(question.buttons, QStringList({"UTF-8", "Windows-1252", "Abbrechen"}));
        QCOMPARE(question.text,
                 "Die Datei " + Native(f.path(QStringLiteral("text.txt"))) +
                     " ergibt als UTF-8 einen anderen Text als in Windows-1252.\n\n" + difference +
                     "\n\nIn welchem Zeichensatz ist die Datei geschrieben?");
    }
    if (stored.isNull()) {
        // Nothing imported: no document, the plain file and the fields as they were.
        QVERIFY(!f.exists(QStringLiteral("text.vl")));
        QCOMPARE(f.readFile(QStringLiteral("text.txt")), fileBytes);
        QCOMPARE(ControlsOf(e).pfad->text(), QStringLiteral("mail.vl"));
        QCOMPARE(f.catalogue(), kTwoHeadings);
        QVERIFY(e.editMode());
        return;
    }
    QCOMPARE(f.decrypt(QStringLiteral("text.vl")), stored);
    // delFile was not touched here, so the plain file is erased by the box's default state.
    QVERIFY(!f.exists(QStringLiteral("text.txt")));
}

void EditorDocumentsTest::importDialog()
{
    EditorFixture f;
    // The folder is named but never created, so reading the chosen file is bound to fail.
    f.session.ImportDir = f.path(QStringLiteral("eingang"));
    Tfedit& e = OpenOnMail(f);

    // A file that need not exist may be chosen: the import then fails in its reading.
    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("eingang/fehlt.txt")));
    ControlsOf(e).BToeffnen->click();
    // Only one answer is queued, for the first click. The second click is there to record what the
    // dialog offers next.
    ControlsOf(e).BToeffnen->click();
    QCOMPARE(f.dialogs.fileRequests.size(), 2);
    const OpenFileRequest& first = f.dialogs.fileRequests[0];
    QCOMPARE(first.caption, QStringLiteral("Datei öffnen!"));
    QCOMPARE(first.folder, f.session.ImportDir);
    QCOMPARE(first.filter, QStringLiteral("Alle Dateien (*)"));
    QCOMPARE(first.presetFile, QStringLiteral("anlauf.ini"));
    QCOMPARE(first.defaultSuffix, QStringLiteral("ini"));
    QVERIFY(!first.mustExist);
    // After the first run the file chosen last is offered, in the same folder.
    QCOMPARE(f.dialogs.fileRequests[1].presetFile, f.path(QStringLiteral("eingang/fehlt.txt")));
    QCOMPARE(f.dialogs.fileRequests[1].folder, f.session.ImportDir);
    QVERIFY(!f.exists(QStringLiteral("fehlt.vl")));
    QCOMPARE(f.catalogue(), kTwoHeadings);

    // A new editor starts afresh.
    Tfedit& again = OpenOnMail(f);
    ControlsOf(again).BToeffnen->click();
    QCOMPARE(f.dialogs.fileRequests.back().presetFile, QStringLiteral("anlauf.ini"));
}

void EditorDocumentsTest::importNeverOverwrites_data()
{
    QTest::addColumn<QString>("source");  // in the data directory
    QTest::addColumn<QString>("target");
    QTest::newRow("target exists") << "mail.txt"
                                   << "mail.vl";
    // Replacing the extension of a .vl file gives the file itself, so without the refusal the
    // import would write over its own source.
    QTest::newRow("the chosen file is the target") << "mail.vl"
                                                   << "mail.vl";
}

void EditorDocumentsTest::importNeverOverwrites()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    EditorFixture f;
    Tfedit& e = OpenOnMail(f);
    f.writeFile(QStringLiteral("mail.vl"), "vorhanden");
    // In the second row both writes go to the same file, so the content must be the same for the
    // comparison below to hold.
    f.writeFile(source, source == target ? "vorhanden" : "neu");
    // A name that is neither in the catalogue nor chosen in the dialog shows that a refused import
    // leaves the field alone.
    ControlsOf(e).pfad->setText(QStringLiteral("bisher.vl"));

    f.dialogs.fileAnswers.push_back(f.path(source));
    ControlsOf(e).BToeffnen->click();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].caption, QStringLiteral("Fehler"));
    QCOMPARE(f.dialogs.messages[0].icon, MessageIcon::Error);
    QCOMPARE(f.dialogs.messages[0].text, "Datei " + Native(f.path(target)) + " existiert schon");
    QCOMPARE(f.readFile(target), QByteArray("vorhanden"));
    QVERIFY(f.exists(source));  // delFile is ticked, yet nothing is erased
    QCOMPARE(ControlsOf(e).pfad->text(), QStringLiteral("bisher.vl"));
    QCOMPARE(f.catalogue(), kTwoHeadings);
    QVERIFY(e.editMode());
}

void EditorDocumentsTest::importOfMissingFileWritesNothing()
{
    EditorFixture f;
    Tfedit& e = OpenOnMail(f);

    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("fehlt.txt")));
    ControlsOf(e).BToeffnen->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].caption, QStringLiteral("Zettelhort"));
    QVERIFY(f.dialogs.messages[0].text.contains(QStringLiteral("fehlt.txt")));
    QVERIFY(!f.exists(QStringLiteral("fehlt.vl")));
    QCOMPARE(f.catalogue(), kTwoHeadings);

    // Text that Windows-1252 cannot hold is refused before anything is written.
    f.dialogs.messages.clear();
    f.writeFile(QStringLiteral("polnisch.txt"),
                "zwei\n\xc5\x81\xc3\xb3"
                "d\xc5\xba\n");
    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("polnisch.txt")));
    f.dialogs.messageAnswers.push_back(0);  // UTF-8
    ControlsOf(e).BToeffnen->click();
    // The first message is the question about the encoding, so the comparison starts after it.
    QCOMPARE(MessageTexts(f.dialogs).mid(1),
             QStringList{"Das Zeichen \"Ł\" (U+0141) in Zeile 2 der Datei " +
                         Native(f.path(QStringLiteral("polnisch.txt"))) +
                         " kann nicht gespeichert werden, da es im Zeichensatz Windows-1252 fehlt!"});
    QVERIFY(!f.exists(QStringLiteral("polnisch.vl")));
    QVERIFY(f.exists(QStringLiteral("polnisch.txt")));
    QCOMPARE(f.catalogue(), kTwoHeadings);
}

void EditorDocumentsTest::importWriteFailureKeepsPlainFile()
{
    EditorFixture f;
    f.writeFile(QStringLiteral("datei"), "kein Ordner");
    // The data directory is placed beneath a regular file, where no file can be created. The write
    // thus fails without any change to access rights.
    f.session.DataDir = f.path(QStringLiteral("datei/"));
    Tfedit& e = OpenOnMail(f);
    f.writeFile(QStringLiteral("bank.txt"), "geheim\n");
    // A precondition: were the box clear, the plain file would stay in any case and the test would
    // prove nothing.
    QVERIFY(ControlsOf(e).delFile->isChecked());

    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("bank.txt")));
    ControlsOf(e).BToeffnen->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].icon, MessageIcon::Error);
    // The document could not be written, so the plain file must stay.
    QCOMPARE(f.readFile(QStringLiteral("bank.txt")), QByteArray("geheim\n"));
    QCOMPARE(f.catalogue(), kTwoHeadings);
    // Here the field already holds the new name although the catalogue is unchanged, unlike the
    // refusal of an existing target, which leaves the field as it was.
    QCOMPARE(ControlsOf(e).pfad->text(), QStringLiteral("bank.vl"));
}

void EditorDocumentsTest::importWithHeadingInFields()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    f.click(QStringLiteral("Internet"));
    ControlsOf(e).tbedit->trigger();
    ControlsOf(e).Name->setText(QStringLiteral("Netz"));
    f.writeFile(QStringLiteral("bank.txt"), "x\n");

    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("bank.txt")));
    ControlsOf(e).BToeffnen->click();
    // The document is made and the heading's caption saved; no entry names it.
    QCOMPARE(f.decrypt(QStringLiteral("bank.vl")), QByteArray("x\r\n"));
    // The whole catalogue is compared, so nothing but this line may change. The key is written
    // back in lower case, and replace() works on a copy of the constant.
    QCOMPARE(f.catalogue(), QByteArray(kTwoHeadings).replace("Root=Internet", "root=Netz"));
}

void EditorDocumentsTest::newDocument_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("document");
    QTest::newRow("plain name") << "x"
                                << "x.vl";
    // Unlike the import, which replaces an extension, a typed name is taken whole.
    QTest::newRow(".vl is always added") << "x.vl"
                                         << "x.vl.vl";
    QTest::newRow("empty name") << ""
                                << ".vl";
}

void EditorDocumentsTest::newDocument()
{
    QFETCH(QString, typed);
    QFETCH(QString, document);
    EditorFixture f;
    Tfedit& e = OpenOnMail(f);
    f.writeFile(QStringLiteral("mail.vl"), "alt");

    f.dialogs.textAnswers.push_back(typed);
    ControlsOf(e).btneu->click();

    QCOMPARE(f.dialogs.inputs.size(), 1);
    QCOMPARE(f.dialogs.inputs[0].caption, QStringLiteral("Neuer Eintrag"));
    QCOMPARE(f.dialogs.inputs[0].prompt, QStringLiteral("Datei-Name:"));
    QVERIFY(f.dialogs.messages.isEmpty());
    // Checked separately because a missing file and an empty one could both read as an empty
    // array. A new document is a file of zero bytes.
    QVERIFY(f.exists(document));
    QCOMPARE(f.readFile(document), QByteArray());
    QCOMPARE(f.readFile(QStringLiteral("mail.vl")), QByteArray("alt"));
    QCOMPARE(ControlsOf(e).pfad->text(), document);
    QVERIFY(f.catalogue().contains(kMailSection + document.toLatin1() + "\n"));
    QVERIFY(!e.editMode());
}

void EditorDocumentsTest::newDocumentRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // %1: the data directory
    QTest::newRow("exists") << "giro"
                            << "Datei %1giro.vl existiert schon";
    QTest::newRow("leads out of the data directory")
        << "../weg"
        << "Der Name \"../weg\" darf keinen Verzeichnisteil (/, \\ oder ..) enthalten.";
    QTest::newRow("a wildcard") << "karte*"
                                << "Der Name \"karte*\" enthält ein Zeichen, das in Dateinamen nicht "
                                   "erlaubt ist (< > : \" | ? * oder ein Steuerzeichen).";
    QTest::newRow("outside Windows-1252")
        << "\u0141"
        << "Das Zeichen \"\u0141\" (U+0141) in \"Datei-Name\" kann nicht gespeichert werden, da es "
           "im Zeichensatz Windows-1252 fehlt!";
}

void EditorDocumentsTest::newDocumentRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    EditorFixture f;
    Tfedit& e = OpenOnMail(f);
    f.writeFile(QStringLiteral("giro.vl"), "alt");
    // Taken after the setup and before the click, so any file that a refused name leaves behind
    // shows up as a difference.
    const QStringList before = QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    f.dialogs.textAnswers.push_back(typed);
    ControlsOf(e).btneu->click();

    // The folder is known only at run time, so it is put in for %1 here. Messages without %1 stay
    // as they are.
    QCOMPARE(MessageTexts(f.dialogs), QStringList{message.replace(QStringLiteral("%1"), Native(f.folder()))});
    QCOMPARE(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // The listing covers only the data directory, so the place that "../weg" leads to is checked
    // on its own.
    QVERIFY(!QFile::exists(f.folder() + QStringLiteral("../weg.vl")));
    QCOMPARE(f.readFile(QStringLiteral("giro.vl")), QByteArray("alt"));
    QCOMPARE(ControlsOf(e).pfad->text(), QStringLiteral("mail.vl"));
    QCOMPARE(f.catalogue(), kTwoHeadings);
}

void EditorDocumentsTest::newEntryWithDocumentNeedsCaption()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    f.click(QStringLiteral("Banken"));
    ControlsOf(e).Eintragplus->trigger();

    // No caption yet: refused before a document is made that no entry would name.
    f.dialogs.textAnswers.push_back(QStringLiteral("depot"));
    ControlsOf(e).btneu->click();
    QCOMPARE(MessageTexts(f.dialogs), QStringList{EmptyCaptionMessage()});
    QVERIFY(f.dialogs.inputs.isEmpty());
    QVERIFY(!f.exists(QStringLiteral("depot.vl")));

    ControlsOf(e).Name->setText(QStringLiteral("Depot"));
    ControlsOf(e).btneu->click();
    QVERIFY(f.exists(QStringLiteral("depot.vl")));
    // The new entry gets number 2. In the tree it still stands before Girokonto, which has number
    // 0, so the tree does not follow the numbers.
    QVERIFY(f.catalogue().contains("2d=depot.vl\n2b=Depot\n"));
    QCOMPARE(f.tree(), QStringLiteral("Banken(Depot,Girokonto,Karten) Internet(Mail)"));
}

void EditorDocumentsTest::readerMayNotMakeDocuments()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open(1);
    f.click(QStringLiteral("Mail"));
    f.writeFile(QStringLiteral("bank.txt"), "x\n");

    // Both answers are queued so that, without the refusal, the two calls would have what they
    // need to make bank.vl and neu.vl.
    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("bank.txt")));
    f.dialogs.textAnswers.push_back(QStringLiteral("neu"));
    // The handlers are called directly, since click() does nothing on a disabled button. This
    // tests the refusal in the handlers themselves, with one message from each.
    e.BToeffnenClick();
    e.btneuClick();
    QCOMPARE(f.dialogs.messages.size(), 2);
    QVERIFY(f.dialogs.inputs.isEmpty());
    QVERIFY(!f.exists(QStringLiteral("bank.vl")));
    QVERIFY(!f.exists(QStringLiteral("neu.vl")));
    QVERIFY(f.exists(QStringLiteral("bank.txt")));
}

QTEST_MAIN(EditorDocumentsTest)
#include "tst_editor_documents.moc"
