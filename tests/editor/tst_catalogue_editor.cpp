// The catalogue editor window: its start, its size, edit mode, and the
// operations on headings and entries with their questions and refusals.

#include "catalogue_as_read.h"
#include "editor_controls.h"
#include "editor_fixture.h"

#include "app_fixture.h"

#include "access/key_file.h"
#include "access/ui/security_dialog.h"
#include "catalogue/catalogue_edits.h"
#include "platform/backups.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

using namespace zh;
using namespace zh::test;

namespace {

// A heading with entries E0 … E<count-1>, files e0.vl …
QByteArray HeadingWithEntries(int count, const QByteArray& extra = {})
{
    // A count of 0 leaves the bare heading, and 2 gives 0b=E0, 0d=e0.vl, 1b=E1, 1d=e1.vl. The
    // extra lines follow the last entry without a new section line, so keys passed there still
    // belong to [A].
    QByteArray text = "[A]\nRoot=H\n";
    for (int n = 0; n < count; ++n)
        text += QByteArray::number(n) + "b=E" + QByteArray::number(n) + "\n" + QByteArray::number(n) + "d=e" +
            QByteArray::number(n) + ".vl\n";
    return text + extra;
}

// The getter is passed as a member pointer, so one helper lists captions or tooltips. Separators
// are dropped, which leaves the buttons in tool bar order.
QStringList Texts(const QList<QAction*>& actions, QString (QAction::*property)() const)
{
    QStringList texts;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            texts << (action->*property)();
    return texts;
}

// Queues the replies ahead of the triggers that will ask for them. A text question that finds the
// queue empty counts as cancelled.
void Answer(ScriptedDialogs& dialogs, const QStringList& answers)
{
    for (const QString& answer : answers)
        dialogs.textAnswers.push_back(answer);
}

}  // namespace

// Each test builds its own EditorFixture, and a test with a _data slot does so for each row, so no
// catalogue, session or recorded dialog carries over. The usual course is to write a catalogue,
// open the editor, trigger controls through ControlsOf, and then compare the file, the tree, the
// fields and the recorded messages.
class CatalogueEditorTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheSecondNode();
    void sizeFollowsWidthAndNodes_data();
    void sizeFollowsWidthAndNodes();
    void passwordButtonForAdministratorOnly_data();
    void passwordButtonForAdministratorOnly();
    void passwordChangeRereadsTheKeySequence();
    void addHeading_data();
    void addHeading();
    void twentySeventhHeadingRefused();
    void newEntryNumber_data();
    void newEntryNumber();
    void newEntryNeedsHeading();
    void editModeSwitch();
    void saveEntry();
    void saveHeadingReplacesRoot();
    void saveRefusals_data();
    void saveRefusals();
    void deleteEntryMovesLastIntoGap_data();
    void deleteEntryMovesLastIntoGap();
    void deleteHeading();
    void deleteAnsweredNo_data();
    void deleteAnsweredNo();
    void fieldsNamingNothingChangeNothing_data();
    void fieldsNamingNothingChangeNothing();
    void onlyLeftClickFillsFields_data();
    void onlyLeftClickFillsFields();
    void escapeKeepsWindowAndTypedText();
    void focusOrder();
    void fileHintOutsideEditMode();
    void writeFailureShowsErrorBox();
    void oneBackupForEachOpening();
    void lowerRoleRefused();
    void fieldsChangedElsewhere_data();
    void fieldsChangedElsewhere();
};

void CatalogueEditorTest::opensOnTheSecondNode()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();

    QCOMPARE(e.windowTitle(), QStringLiteral("Zettelhort konfigurieren"));
    QCOMPARE(f.tree(), QStringLiteral("Banken(Girokonto,Karten) Internet(Mail)"));
    // The first node is the heading Banken, so the second is its first entry, number 0 of section
    // A.
    QCOMPARE(f.fields(), QStringLiteral("A|0|Girokonto|giro.vl"));
    QCOMPARE(ControlsOf(e).pfad->toolTip(), QStringLiteral("giro.vl"));
    // "Eintrag" appears twice, once for the new entry and once for the save, so the order of the
    // list matters here and the tooltips below tell the two apart.
    QCOMPARE(Texts(ControlsOf(e).ToolBar1->actions(), &QAction::text),
             QStringList({"Knoten", "Eintrag", "Löschen", "Bearbeiten", "Eintrag", "Passwort"}));
    QCOMPARE(
        Texts(ControlsOf(e).ToolBar1->actions(), &QAction::toolTip),
        QStringList({"Erstellt einen neuen Knoten", "Erstellt einen neuen Eintrag", "Eintrag löschen",
                     "Ermöglicht die Bearbeitung zu", "Speichert den Eintrag", "Ändert die Passwörter"}));
    // Every control is found by its name.
    for (const char* name :
         {"Zweigplus", "Eintragplus", "EintragMinus", "tbedit", "EintragSpeichern", "PWchange"})
        QVERIFY2(e.findChild<QToolButton*>(QLatin1String(name)), name);
    QCOMPARE(e.findChild<QGroupBox*>("ed")->title(), QStringLiteral("Bearbeiten"));
    QCOMPARE(e.findChild<QLabel*>("lHinweis")->text(),
             QStringLiteral("Im Dateinamen * Verwenden, um mehr als eine Datei anzuzeigen!"));
    QVERIFY(e.findChild<QPlainTextEdit*>("Memo")->isHidden());

    // Edit mode off; section and id start disabled; delFile ticked.
    QVERIFY(!e.editMode());
    // The list type is spelled out because the controls are pointers to different widget classes,
    // from which no common type would be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ControlsOf(e).Name, ControlsOf(e).pfad, ControlsOf(e).BToeffnen,
                                         ControlsOf(e).btneu, ControlsOf(e).section, ControlsOf(e).id})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(ControlsOf(e).delFile->isChecked());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void CatalogueEditorTest::sizeFollowsWidthAndNodes_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<int>("treeWidth");

    // The expected height is 18 per node plus 75, held between 190 and 600, and headings count as
    // nodes. The expected width is the tree's width plus 330, but at least 510. The rows sit on
    // both sides of these limits.
    QTest::newRow("no catalogue") << QByteArray() << 510 << 190 << 150;
    // 300 + 330 = 630, above the minimum of 510.
    QTest::newRow("Width 300") << "[Config]\nWidth=300\n" + HeadingWithEntries(0) << 630 << 190 << 300;
    // 180 + 330 is exactly 510, so the next row, with 181, is the first width at which the window
    // grows.
    QTest::newRow("Width 180") << "[Config]\nWidth=180\n" + HeadingWithEntries(0) << 510 << 190 << 180;
    QTest::newRow("Width 181") << "[Config]\nWidth=181\n" + HeadingWithEntries(0) << 511 << 190 << 181;
    QTest::newRow("Width not a number")
        << "[Config]\nWidth=breit\n" + HeadingWithEntries(0) << 510 << 190 << 150;
    // Five entries and their heading make 6 nodes: 6 * 18 + 75 = 183, raised to 190. One more
    // entry gives 201.
    QTest::newRow("6 nodes") << HeadingWithEntries(5) << 510 << 190 << 150;
    QTest::newRow("7 nodes") << HeadingWithEntries(6) << 510 << 201 << 150;
    // 29 * 18 + 75 = 597 still fits, while 30 nodes would need 615 and are cut to 600.
    QTest::newRow("29 nodes") << HeadingWithEntries(28) << 510 << 597 << 150;
    QTest::newRow("30 nodes") << HeadingWithEntries(29) << 510 << 600 << 150;
    QTest::newRow("40 nodes") << HeadingWithEntries(39) << 510 << 600 << 150;
}

void CatalogueEditorTest::sizeFollowsWidthAndNodes()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(int, windowWidth);
    QFETCH(int, windowHeight);
    QFETCH(int, treeWidth);
    EditorFixture f;
    // An empty row writes no file at all, so the editor opens on a folder without a catalogue.
    if (!catalogue.isEmpty())
        f.writeCatalogue(catalogue);
    Tfedit& e = f.open();

    QCOMPARE(e.width(), windowWidth);
    QCOMPARE(e.height(), windowHeight);
    QCOMPARE(ControlsOf(e).Tree->width(), treeWidth);
    // The group box and the hint both start 10 pixels right of the tree, so they must move with
    // its width.
    QCOMPARE(ControlsOf(e).ed->x(), treeWidth + 10);
    QCOMPARE(ControlsOf(e).lHinweis->x(), treeWidth + 10);
}

void CatalogueEditorTest::passwordButtonForAdministratorOnly_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("visible");
    QTest::newRow("author") << 2 << false;
    QTest::newRow("administrator") << 3 << true;
}

void CatalogueEditorTest::passwordButtonForAdministratorOnly()
{
    QFETCH(int, role);
    QFETCH(bool, visible);
    EditorFixture f;
    Tfedit& e = f.open(role);
    // PWchange is triggered as an action, and an action's visible flag does not depend on its
    // window being shown, so no show() is needed first.
    QCOMPARE(ControlsOf(e).PWchange->isVisible(), visible);
    // The window leaves room for every tool button, so none hides behind an overflow button.
    QVERIFY(e.width() >= ControlsOf(e).ToolBar1->sizeHint().width());
}

void CatalogueEditorTest::passwordChangeRereadsTheKeySequence()
{
    EditorFixture f;
    Tpass pass;
    pass.slot(1) = "lesen";
    pass.slot(2) = "autor";
    pass.slot(3) = "admin";
    // The returned bytes are the key sequence that went into the key file. They are the reference
    // for the comparisons after the dialog.
    const QByteArray stored = WriteKeyFile(f.session.KeyFile, pass, {}, true);
    // A sequence that differs from the stored one, so the comparison below can pass only if the
    // editor has read the key file again.
    f.session.KeySequence.assign("veraltet");
    Tfedit& e = f.open(3);

    QWidget* owner = nullptr;
    QString readShown;
    // Runs in place of the user while the dialog is open. It captures locals by reference, which
    // holds because trigger() returns only after the dialog is done.
    f.dialogs.modalAnswers.push_back([&](QDialog& dialog) {
        auto& security = static_cast<TFSecurity&>(dialog);
        owner = security.parentWidget();
        readShown = security.pwLesen->text();
        security.pwLesen->setText(QStringLiteral("neu"));
        // Clicking the button, rather than setting a result, runs the dialog's own handler, which
        // writes the new password to the key file.
        security.Button1->click();
        return security.result();
    });
    ControlsOf(e).PWchange->trigger();

    QCOMPARE(owner, &e);
    QCOMPARE(readShown, QStringLiteral("lesen"));
    // The editor works on the main window's key sequence: read anew, kept on OK.
    QCOMPARE(f.session.KeySequence.view().toByteArray(), stored);
    const std::optional<KeyFileContents> written = ReadKeyFile(f.session.KeyFile);
    QVERIFY(written);
    QCOMPARE(written->pass.slot(1), QByteArray("neu"));
    // Changing a password must leave the key sequence as it was, since documents encrypted under
    // it could not be read with another one.
    QCOMPARE(written->keySequence, stored);
}

void CatalogueEditorTest::addHeading_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QStringList>("answers");  // none: the question is cancelled
    QTest::addColumn<QByteArray>("written");   // what the file holds after the catalogue
    QTest::addColumn<QString>("tree");

    // The captions are out of alphabetical order, so the expected trees show that headings are
    // sorted by caption and not by letter.
    const QByteArray abc = "[A]\nRoot=Zoll\n[B]\nRoot=Bank\n[C]\nRoot=Mail\n";
    QTest::newRow("next letter") << abc << QStringList{"Neu"} << QByteArray("[D]\nRoot=Neu\n")
                                 << "Bank() Mail() Neu() Zoll()";
    // Reading stops at the first missing letter, so with A and C only Zoll is shown at first. The
    // new heading takes B, which closes the gap and brings Mail back, although [B] stands behind
    // [C] in the file.
    QTest::newRow("erased letter filled, later heading shown again")
        << QByteArray("[A]\nRoot=Zoll\n[C]\nRoot=Mail\n") << QStringList{"Neu"}
        << QByteArray("[B]\nRoot=Neu\n") << "Mail() Neu() Zoll()";
    // The first trigger writes B with the caption *, which does not count as a heading. The second
    // therefore finds B free again, and the file ends with a single [B] section.
    QTest::newRow("star is written, hidden, and its letter taken again")
        << QByteArray("[A]\nRoot=Zoll\n") << QStringList{"*", "Neu"} << QByteArray("[B]\nRoot=Neu\n")
        << "Neu() Zoll()";
    // A heading may be created with an empty caption, unlike a save from the fields, which refuses
    // one. It sorts first and shows as "()".
    QTest::newRow("empty caption") << QByteArray("[A]\nRoot=Zoll\n") << QStringList{""}
                                   << QByteArray("[B]\nRoot=\n") << "() Zoll()";
    QTest::newRow("cancelled") << abc << QStringList() << QByteArray() << "Bank() Mail() Zoll()";
}

void CatalogueEditorTest::addHeading()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, written);
    QFETCH(QString, tree);
    EditorFixture f;
    f.writeCatalogue(catalogue);
    Tfedit& e = f.open();
    const QString fieldsBefore = f.fields();

    Answer(f.dialogs, answers);
    // The cancelled row has no answers but must still ask once, hence at least one pass.
    for (qsizetype i = 0; i < std::max<qsizetype>(answers.size(), 1); ++i)
        ControlsOf(e).Zweigplus->trigger();

    QCOMPARE(f.dialogs.inputs.first().caption, QStringLiteral("Neue Überschrift eingeben"));
    QCOMPARE(f.dialogs.inputs.first().prompt, QStringLiteral("Beschriftung:"));
    // New sections go to the end of the file, so the old content has to be an unchanged prefix.
    QCOMPARE(f.catalogue(), catalogue + written);
    QCOMPARE(f.tree(), tree);
    // Adding a heading rereads the tree but must not touch the entry the user has in the fields.
    QCOMPARE(f.fields(), fieldsBefore);
    QVERIFY(!e.editMode());
}

void CatalogueEditorTest::twentySeventhHeadingRefused()
{
    EditorFixture f;
    QByteArray full;
    // A section is named by one letter, so 26 headings use up the range from A to Z.
    for (char c = 'A'; c <= 'Z'; ++c)
        full += "[" + QByteArray(1, c) + "]\nRoot=" + QByteArray(1, c) + "\n";
    f.writeCatalogue(full);
    Tfedit& e = f.open();

    // With a caption queued, a cancelled question cannot be the reason that nothing is written.
    Answer(f.dialogs, {"Zuviel"});
    ControlsOf(e).Zweigplus->trigger();
    QCOMPARE(MessageTexts(f.dialogs), QStringList{TooManyHeadingsMessage()});
    QCOMPARE(f.catalogue(), full);
}

void CatalogueEditorTest::newEntryNumber_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QString>("expectedId");
    QTest::newRow("after entries 0 to 2") << HeadingWithEntries(3) << "3";
    // Entry 1 has * as its file and still keeps its number. The count runs on to entry 2, and 3 is
    // proposed.
    QTest::newRow("entry 1 names *") << QByteArray(
                                            "[A]\nRoot=H\n0b=E0\n0d=e0.vl\n1b=E1\n1d=*\n2b=E2\n2d=e2.vl\n")
                                     << "3";
    // The key 0d exists with nothing after the equals sign. That is enough to occupy number 0.
    QTest::newRow("a present but empty file counts") << QByteArray("[A]\nRoot=H\n0b=E0\n0d=\n") << "1";
    // Only 0b exists here. Proposing 0 would let the save overwrite that caption, so the number
    // has to be 1.
    QTest::newRow("an entry with a caption only is not overwritten")
        << QByteArray("[A]\nRoot=H\n0b=kein d\n") << "1";
    QTest::newRow("no entries") << HeadingWithEntries(0) << "0";
}

void CatalogueEditorTest::newEntryNumber()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QString, expectedId);
    EditorFixture f;
    f.writeCatalogue(catalogue);
    Tfedit& e = f.open();
    // A new entry goes under the clicked heading, so the heading is clicked first to put section A
    // into the fields.
    f.click(QStringLiteral("H"));

    ControlsOf(e).Eintragplus->trigger();
    // Section and number are filled in, while caption and file are left empty for the user.
    QCOMPARE(f.fields(), QStringLiteral("A|%1||").arg(expectedId));
    QVERIFY(e.editMode());
    QVERIFY(!ControlsOf(e).section->isEnabled());
    QVERIFY(!ControlsOf(e).id->isEnabled());
    QCOMPARE(f.catalogue(), catalogue);  // nothing is written before the save
}

void CatalogueEditorTest::newEntryNeedsHeading()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    // Mail is an entry and not a heading, so there is a selection, but not one that a new entry
    // can go under.
    f.click(QStringLiteral("Mail"));

    ControlsOf(e).Eintragplus->trigger();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].caption, QStringLiteral("Zettelhort"));
    QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Wählen Sie erst einen Zweig aus!"));
    // The refusal must leave the clicked entry in the fields, ready for further work.
    QCOMPARE(f.fields(), QStringLiteral("B|0|Mail|mail.vl"));
    QVERIFY(!e.editMode());
}

void CatalogueEditorTest::editModeSwitch()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    // Reads the controls anew at each call. The last value is the checked state of the button,
    // which has to agree with the four enabled states.
    auto enabledControls = [&e] {
        return QList<bool>{ControlsOf(e).Name->isEnabled(), ControlsOf(e).pfad->isEnabled(),
                           ControlsOf(e).BToeffnen->isEnabled(), ControlsOf(e).btneu->isEnabled(),
                           ControlsOf(e).tbedit->isChecked()};
    };
    const QList<bool> on{true, true, true, true, true};
    const QList<bool> off{false, false, false, false, false};

    ControlsOf(e).tbedit->trigger();
    QCOMPARE(enabledControls(), on);
    ControlsOf(e).tbedit->trigger();
    QCOMPARE(enabledControls(), off);

    // A new entry switches it on and the save off, whatever the state before.
    f.click(QStringLiteral("Banken"));
    // Edit mode is already on when the new entry is made, so an implementation that merely toggled
    // it would switch it off here.
    ControlsOf(e).tbedit->trigger();
    ControlsOf(e).Eintragplus->trigger();
    QCOMPARE(enabledControls(), on);
    ControlsOf(e).Name->setText(QStringLiteral("Depot"));
    // The file field is still empty. The save goes through all the same, since a refused one would
    // leave edit mode on.
    ControlsOf(e).EintragSpeichern->trigger();
    QCOMPARE(enabledControls(), off);
    // A second save starts with edit mode off and must not toggle it back on.
    ControlsOf(e).EintragSpeichern->trigger();
    QCOMPARE(enabledControls(), off);

    // The file field's tooltip follows its text.
    ControlsOf(e).pfad->setText(QStringLiteral("karte*"));
    QCOMPARE(ControlsOf(e).pfad->toolTip(), QStringLiteral("karte*"));
}

void CatalogueEditorTest::saveEntry()
{
    EditorFixture f;
    // A section behind Internet shows that new keys go to the end of their own section and not to
    // the end of the file.
    f.writeCatalogue(kTwoHeadings + "[C]\nRoot=Zuletzt\n");
    Tfedit& e = f.open();

    // A new entry under Banken.
    f.click(QStringLiteral("Banken"));
    ControlsOf(e).Eintragplus->trigger();
    ControlsOf(e).Name->setText(QStringLiteral("Depot"));
    ControlsOf(e).pfad->setText(QStringLiteral("depot.vl"));
    ControlsOf(e).EintragSpeichern->trigger();
    // A changed entry: its keys are replaced where they stand.
    f.click(QStringLiteral("Mail"));
    ControlsOf(e).tbedit->trigger();
    ControlsOf(e).Name->setText(QStringLiteral("Post"));
    ControlsOf(e).pfad->setText(QStringLiteral("post*"));
    ControlsOf(e).EintragSpeichern->trigger();

    // The new entry gets number 2 and is written with its d key before its b key. The changed
    // entry keeps the key order it had, because its values are replaced in place.
    QCOMPARE(f.catalogue(),
             QByteArray("[Config]\nWidth=200\n"
                        "[A]\nRoot=Banken\n0b=Girokonto\n0d=giro.vl\n1b=Karten\n1d=karte*\n"
                        "2d=depot.vl\n2b=Depot\n"
                        "[B]\nRoot=Internet\n0b=Post\n0d=post*\n[C]\nRoot=Zuletzt\n"));
    // Depot has the highest number under Banken but comes first, since entries are sorted by
    // caption too.
    QCOMPARE(f.tree(), QStringLiteral("Banken(Depot,Girokonto,Karten) Internet(Post) Zuletzt()"));
    QCOMPARE(f.fields(), QStringLiteral("B|0|Post|post*"));
    // Both fields are disabled when the editor opens and while a new entry is being typed; a
    // finished save leaves them enabled.
    QVERIFY(ControlsOf(e).section->isEnabled());
    QVERIFY(ControlsOf(e).id->isEnabled());
    QVERIFY(!e.editMode());
    QVERIFY(ControlsOf(e).Tree->selectedItems().isEmpty());
    // Three headings and four entries make 7 nodes and a height of 201. The 6 nodes before the
    // save needed only 183 and stood at the minimum of 190.
    QCOMPARE(e.height(), 7 * 18 + 75);  // the window grew with the new node
}

void CatalogueEditorTest::saveHeadingReplacesRoot()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    f.click(QStringLiteral("Banken"));
    ControlsOf(e).tbedit->trigger();
    // Only the caption is changed, because a heading has no file of its own.
    ControlsOf(e).Name->setText(QStringLiteral("Geld"));
    ControlsOf(e).EintragSpeichern->trigger();

    // The key is written as "root" in place of "Root", at the same position. The tree still finds
    // it, so key names are matched without regard to case.
    QCOMPARE(f.catalogue(),
             QByteArray("[Config]\nWidth=200\n"
                        "[A]\nroot=Geld\n0b=Girokonto\n0d=giro.vl\n1b=Karten\n1d=karte*\n"
                        "[B]\nRoot=Internet\n0b=Mail\n0d=mail.vl\n"));
    QCOMPARE(f.tree(), QStringLiteral("Geld(Girokonto,Karten) Internet(Mail)"));
}

void CatalogueEditorTest::saveRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty caption") << "Name"
                                   << "" << EmptyCaptionMessage();
    // The caption holds two characters that Windows-1252 lacks, the first and the last. The
    // message names just the first one, by character and code point, and quotes the field's label.
    QTest::newRow("caption outside Windows-1252")
        << "Name"
        << "Łódź"
        << "Das Zeichen \"Ł\" (U+0141) in \"Beschreibung\" kann nicht gespeichert werden, da es im "
           "Zeichensatz Windows-1252 fehlt!";
    QTest::newRow("file outside Windows-1252")
        << "pfad"
        << "notiz\u2192.vl"
        << "Das Zeichen \"\u2192\" (U+2192) in \"Datei\" kann nicht gespeichert werden, da es im "
           "Zeichensatz Windows-1252 fehlt!";
    // The catalogue keeps one key on each line, so a line break in a caption would split it into a
    // second line.
    QTest::newRow("line break") << "Name"
                                << "zwei\nZeilen"
                                << "Beschreibung darf keinen Zeilenumbruch enthalten!";
}

void CatalogueEditorTest::saveRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    f.click(QStringLiteral("Mail"));
    ControlsOf(e).tbedit->trigger();
    // The row names the field by its object name. The other field keeps the values of Mail, so one
    // fault alone can cause the refusal.
    e.findChild<QLineEdit*>(field)->setText(text);

    ControlsOf(e).EintragSpeichern->trigger();
    QCOMPARE(MessageTexts(f.dialogs), QStringList{message});
    // The check comes before the write, so a refused save leaves the file untouched.
    QCOMPARE(f.catalogue(), kTwoHeadings);
    QVERIFY(e.editMode());  // the user corrects the text and saves again
}

void CatalogueEditorTest::deleteEntryMovesLastIntoGap_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("after");

    // The p keys belong to numbers 1 and 3 and are there to show that a move takes only the b and
    // d keys along.
    const QByteArray four = HeadingWithEntries(4, "1p=p1\n3p=p3\n");
    // Entry 3 is written over entry 1 and its old keys go, which leaves 0 to 2 without a gap. The
    // others keep their numbers, so E3 now stands between E0 and E2 in the file.
    QTest::newRow("entry 1 of 0 to 3: entry 3 takes its number, the p keys stay")
        << four << "E1"
        << QByteArray("[A]\nRoot=H\n0b=E0\n0d=e0.vl\n1b=E3\n1d=e3.vl\n2b=E2\n2d=e2.vl\n1p=p1\n3p=p3\n");
    QTest::newRow("the last entry: nothing moves")
        << four << "E3"
        << QByteArray("[A]\nRoot=H\n0b=E0\n0d=e0.vl\n1b=E1\n1d=e1.vl\n2b=E2\n2d=e2.vl\n1p=p1\n3p=p3\n");
    // Entry 2 has the caption *, so the run consists of 0 and 1 and its last entry is E1. E1 moves
    // to 0, and the keys for 2 and 3 behind the star are left alone.
    QTest::newRow("a caption * ends the run of entries")
        << QByteArray("[A]\nRoot=H\n0b=E0\n0d=e0.vl\n1b=E1\n1d=e1.vl\n2b=*\n2d=e2.vl\n3b=E3\n3d=e3.vl\n")
        << "E0" << QByteArray("[A]\nRoot=H\n0b=E1\n0d=e1.vl\n2b=*\n2d=e2.vl\n3b=E3\n3d=e3.vl\n");
}

void CatalogueEditorTest::deleteEntryMovesLastIntoGap()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QString, entry);
    QFETCH(QByteArray, after);
    EditorFixture f;
    f.writeCatalogue(catalogue);
    Tfedit& e = f.open();
    f.click(entry);

    ControlsOf(e).EintragMinus->trigger();
    // No button is queued here and the entry is still deleted, so an unanswered question counts as
    // Ja in these tests.
    QCOMPARE(MessageTexts(f.dialogs),
             QStringList{"Wollen Sie den Eintrag \"" + entry + "\" wirklich löschen?"});
    QCOMPARE(f.catalogue(), after);
    QVERIFY(!f.tree().contains(entry));
    // The fields are emptied so that a further save or delete cannot hit the entry that has moved
    // to the old number.
    QCOMPARE(f.fields(), QStringLiteral("|||"));
}

void CatalogueEditorTest::deleteHeading()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings + "[C]\nRoot=Zuletzt\n");
    Tfedit& e = f.open();
    f.click(QStringLiteral("Internet"));

    ControlsOf(e).EintragMinus->trigger();
    // The whole section [B] goes, entries included. Unlike entries, headings are not moved up: [C]
    // keeps its letter and stays in the file.
    QCOMPARE(f.catalogue(),
             QByteArray("[Config]\nWidth=200\n"
                        "[A]\nRoot=Banken\n0b=Girokonto\n0d=giro.vl\n1b=Karten\n1d=karte*\n"
                        "[C]\nRoot=Zuletzt\n"));
    // The heading behind the gap is hidden until a new heading fills it.
    QCOMPARE(f.tree(), QStringLiteral("Banken(Girokonto,Karten)"));
    QCOMPARE(f.fields(), QStringLiteral("|||"));
}

void CatalogueEditorTest::deleteAnsweredNo_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("treeReadAgain");
    // After No on a heading the tree is read from the file again; after No on an entry it is left
    // as it is. The last column states this difference.
    QTest::newRow("heading") << "Banken"
                             << "Bankwesen"
                             << "Wollen Sie die Sektion \"Bankwesen\" mit allen Untereinträgen "
                                "wirklich löschen?"
                             << true;
    QTest::newRow("entry") << "Mail"
                           << "Post"
                           << "Wollen Sie den Eintrag \"Post\" wirklich löschen?" << false;
}

void CatalogueEditorTest::deleteAnsweredNo()
{
    QFETCH(QString, node);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    QFETCH(bool, treeReadAgain);
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    f.click(node);
    // The question quotes what the field holds now, not the clicked caption.
    ControlsOf(e).tbedit->trigger();
    ControlsOf(e).Name->setText(typed);
    // Changed behind the editor's back: only a reading shows it.
    const QByteArray changed = kTwoHeadings + "[C]\nRoot=Neu\n";
    // Written straight to the file after the click, so the extra heading Neu can appear in the
    // tree only if the editor reads the catalogue again.
    f.writeCatalogue(changed);

    // The value is an index into the buttons listed below, where 0 is &Ja and 1 is &Nein.
    f.dialogs.messageAnswers.push_back(1);  // &Nein
    ControlsOf(e).EintragMinus->trigger();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].caption, QStringLiteral("Bestätigung"));
    QCOMPARE(f.dialogs.messages[0].text, question);
    QCOMPARE(f.dialogs.messages[0].buttons, QStringList({"&Ja", "&Nein"}));
    QCOMPARE(f.catalogue(), changed);
    QCOMPARE(f.tree().contains(QStringLiteral("Neu")), treeReadAgain);
    // Answering No must not cost the user the text already typed into the caption field.
    QVERIFY(f.fields().contains(typed));
}

void CatalogueEditorTest::fieldsNamingNothingChangeNothing_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QString>("deleted");  // empty: nothing was clicked
    // A single heading without entries has no second node to open on, so the fields start empty.
    QTest::newRow("before any click") << HeadingWithEntries(0) << QString();
    QTest::newRow("after deleting an entry") << HeadingWithEntries(3) << "E1";
    QTest::newRow("after deleting a heading") << kTwoHeadings << "Internet";
}

void CatalogueEditorTest::fieldsNamingNothingChangeNothing()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QString, deleted);
    EditorFixture f;
    f.writeCatalogue(catalogue);
    Tfedit& e = f.open();
    if (!deleted.isEmpty()) {
        f.click(deleted);
        ControlsOf(e).EintragMinus->trigger();
        // Drops the question asked by this deletion, so the later check for no messages covers
        // just the steps that follow.
        f.dialogs.messages.clear();
    }
    QCOMPARE(f.fields(), QStringLiteral("|||"));
    // With neither fields nor a selected node, there is nothing from which an operation could take
    // its target.
    QVERIFY(ControlsOf(e).Tree->selectedItems().isEmpty());
    const QByteArray before = f.catalogue();

    ControlsOf(e).tbedit->trigger();
    ControlsOf(e).Name->setText(QStringLiteral("Irgendwas"));
    ControlsOf(e).EintragSpeichern->trigger();
    ControlsOf(e).EintragMinus->trigger();
    // Nor does an import or a new document: nothing is asked, written or erased.
    f.writeFile(QStringLiteral("bank.txt"), "geheim\n");
    // Answers are queued for both buttons, so an editor that did ask would go on and leave traces
    // in the files.
    f.dialogs.fileAnswers.push_back(f.path(QStringLiteral("bank.txt")));
    f.dialogs.textAnswers.push_back(QStringLiteral("neu"));
    ControlsOf(e).BToeffnen->click();
    ControlsOf(e).btneu->click();
    // Checks the recorded requests rather than the results, which shows that the buttons stop
    // before asking.
    QVERIFY(f.dialogs.fileRequests.isEmpty());
    QVERIFY(f.dialogs.inputs.isEmpty());
    // The source text must survive, and neither of the two .vl documents may come into being.
    QCOMPARE(f.readFile(QStringLiteral("bank.txt")), QByteArray("geheim\n"));
    QVERIFY(!f.exists(QStringLiteral("bank.vl")));
    QVERIFY(!f.exists(QStringLiteral("neu.vl")));
    QCOMPARE(f.catalogue(), before);
    QVERIFY(f.dialogs.messages.isEmpty());

    // The new entry is the one operation here that does speak up, because the user has to choose a
    // heading for it.
    ControlsOf(e).Eintragplus->trigger();
    QCOMPARE(MessageTexts(f.dialogs), QStringList{"Wählen Sie erst einen Zweig aus!"});
}

void CatalogueEditorTest::onlyLeftClickFillsFields_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("fills");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right: selects only") << Qt::RightButton << false;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void CatalogueEditorTest::onlyLeftClickFillsFields()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, fills);
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    e.show();
    // The window must be on screen first, since the item's rectangle is known for certain only
    // after the tree has been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    const QString opened = f.fields();

    const QRect mail = ControlsOf(e).Tree->visualItemRect(f.node(QStringLiteral("Mail")));
    // Item rectangles are in viewport coordinates, and the viewport is the widget that receives
    // the mouse events of a tree.
    QTest::mouseClick(ControlsOf(e).Tree->viewport(), button, {}, mail.center());
    // Whether a middle click moves the selection is left open; the row checks only that it does
    // not fill the fields.
    if (button != Qt::MiddleButton)
        QCOMPARE(ControlsOf(e).Tree->currentItem()->text(0), QStringLiteral("Mail"));
    QCOMPARE(f.fields(), fills ? QStringLiteral("B|0|Mail|mail.vl") : opened);

    // Moving the selection with the keyboard leaves the fields as they are.
    const QString before = f.fields();
    // Sets the starting point without running the click handler. In the tree the row above Mail is
    // its heading Internet, which is where Key_Up has to arrive.
    ControlsOf(e).Tree->setCurrentItem(f.node(QStringLiteral("Mail")));
    ControlsOf(e).Tree->setFocus();
    QTest::keyClick(ControlsOf(e).Tree, Qt::Key_Up);
    QCOMPARE(ControlsOf(e).Tree->currentItem()->text(0), QStringLiteral("Internet"));
    QCOMPARE(f.fields(), before);
}

void CatalogueEditorTest::escapeKeepsWindowAndTypedText()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    ControlsOf(e).tbedit->trigger();
    ControlsOf(e).Name->setFocus();
    // Puts the cursor at the end without a selection, so the keys below append to "Girokonto" and
    // do not replace it.
    ControlsOf(e).Name->end(false);

    QTest::keyClicks(ControlsOf(e).Name, QStringLiteral(" alt"));
    // Escape goes first to the field and then to the window itself, so neither way may close the
    // editor or restore the old text.
    QTest::keyClick(ControlsOf(e).Name, Qt::Key_Escape);
    QTest::keyClick(&e, Qt::Key_Escape);
    QVERIFY(e.isVisible());
    QCOMPARE(ControlsOf(e).Name->text(), QStringLiteral("Girokonto alt"));
    // The title bar still closes it.
    QVERIFY(e.close());
    QVERIFY(!e.isVisible());
}

void CatalogueEditorTest::focusOrder()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    // Role 3 makes the password button visible, which puts it into the focus chain.
    Tfedit& e = f.open(3);
    e.show();
    e.activateWindow();
    // Keyboard focus is reported only for an active window, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&e));
    // Tab skips disabled widgets. Edit mode enables caption, file and the two buttons, while
    // section and id stay disabled and are absent from the expected order.
    ControlsOf(e).tbedit->trigger();

    // The tree, the tool bar, the group box.
    ControlsOf(e).Tree->setFocus();
    QStringList order;
    // Six tool buttons, five controls in the group box and the return to the tree make 12 steps,
    // so the list also shows that the chain closes.
    for (int i = 0; i < 12; ++i) {
        // Each key goes to the widget that has the focus at that moment, as a real key press
        // would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order,
             QStringList({"Zweigplus", "Eintragplus", "EintragMinus", "tbedit", "EintragSpeichern",
                          "PWchange", "Name", "pfad", "BToeffnen", "btneu", "delFile", "Tree"}));

    // A new entry puts the focus where its caption is typed.
    ControlsOf(e).tbedit->trigger();
    f.click(QStringLiteral("Banken"));
    ControlsOf(e).Tree->setFocus();
    ControlsOf(e).Eintragplus->trigger();
    QCOMPARE(QApplication::focusWidget(), ControlsOf(e).Name);
}

void CatalogueEditorTest::fileHintOutsideEditMode()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open();
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QVERIFY(!ControlsOf(e).pfad->isEnabled());

    // A disabled field gets no mouse moves, so the application asks the window
    // for the tooltip at the field's place.
    const QPoint over = ControlsOf(e).pfad->mapTo(&e, ControlsOf(e).pfad->rect().center());
    // The event carries the position twice, in window coordinates and in screen coordinates, both
    // for the centre of the disabled field.
    QHelpEvent help(QEvent::ToolTip, over, e.mapToGlobal(over));
    // sendEvent() delivers at once, so the tooltip text can be read on the next line.
    QApplication::sendEvent(&e, &help);
    QCOMPARE(QToolTip::text(), QStringLiteral("giro.vl"));
    // The tooltip is shared by the whole application and would otherwise still be up in the next
    // test.
    QToolTip::hideText();
}

void CatalogueEditorTest::oneBackupForEachOpening()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    // Read raw, with CR LF, because the backups are compared byte for byte; catalogue() would have
    // converted the line ends.
    const QByteArray opened = f.readFile(QStringLiteral("content.txt"));
    // Returns the contents in the order ListBackups gives, so the comparisons below check the
    // number of backups, what they hold and their order.
    const auto backups = [&f] {
        QList<QByteArray> contents;
        for (const Backup& backup : ListBackups(f.path(QStringLiteral("Sicherung"))))
            contents.append(f.readFile(QStringLiteral("Sicherung/") + QFileInfo(backup.path).fileName()));
        return contents;
    };
    Tfedit& e = f.open();
    QVERIFY(backups().isEmpty());  // opening alone changes nothing

    // Two new headings and one deletion make three changes in one session of the editor. They may
    // leave one backup between them, with the catalogue as it was when opened.
    Answer(f.dialogs, {"Neu", "Noch eine"});
    ControlsOf(e).Zweigplus->trigger();
    ControlsOf(e).Zweigplus->trigger();
    f.click(QStringLiteral("Mail"));
    f.dialogs.messageAnswers.push_back(0);  // Ja
    ControlsOf(e).EintragMinus->trigger();
    QCOMPARE(backups(), QList<QByteArray>{opened});

    const QByteArray second = f.readFile(QStringLiteral("content.txt"));
    // open() destroys the first editor, so e must not be used from here on. The new editor makes
    // its own backup at its first change.
    Tfedit& next = f.open();
    Answer(f.dialogs, {"Dritte"});
    ControlsOf(next).Zweigplus->trigger();
    // The second backup holds what the first editor left behind, without the heading Dritte.
    QCOMPARE(backups(), QList<QByteArray>({opened, second}));
}

void CatalogueEditorTest::writeFailureShowsErrorBox()
{
    EditorFixture f;
    // A plain file stands where the path below needs a folder, so the catalogue can be neither
    // read nor created there.
    f.writeFile(QStringLiteral("datei"), "kein Ordner");
    // Has to be set before open(), which hands this session to the new editor.
    f.session.CatalogueFile = f.path(QStringLiteral("datei/content.txt"));
    Tfedit& e = f.open();

    Answer(f.dialogs, {"Neu"});
    ControlsOf(e).Zweigplus->trigger();
    // One message in total means that opening without a readable catalogue reports nothing and
    // only the failed write does.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].caption, QStringLiteral("Zettelhort"));
    QCOMPARE(f.dialogs.messages[0].icon, MessageIcon::Error);
    QVERIFY2(f.dialogs.messages[0].text.contains(QStringLiteral("content.txt")),
             qPrintable(f.dialogs.messages[0].text));
    // The heading must not be shown as if it had been saved.
    QCOMPARE(f.tree(), QString());
}

void CatalogueEditorTest::lowerRoleRefused()
{
    EditorFixture f;
    f.writeCatalogue(kTwoHeadings);
    Tfedit& e = f.open(1);
    // On a heading a new entry and a deletion would both be possible, so the role is what remains
    // as the reason for refusing them.
    f.click(QStringLiteral("Banken"));

    Answer(f.dialogs, {"Neu"});
    ControlsOf(e).Zweigplus->trigger();
    ControlsOf(e).Eintragplus->trigger();
    ControlsOf(e).EintragMinus->trigger();
    ControlsOf(e).PWchange->trigger();
    // The role is checked before anything is asked: no caption is requested and no dialog opens,
    // although an answer is queued.
    QCOMPARE(f.dialogs.inputs.size(), 0);
    QCOMPARE(f.dialogs.modalCount, 0);
    // One message for each of the four triggers above.
    QCOMPARE(f.dialogs.messages.size(), 4);
    QCOMPARE(f.catalogue(), kTwoHeadings);
}

// What another editor does to the catalogue between the click and the operation.
enum class Elsewhere {
    // The control case, in which the operation has to succeed.
    Nothing,
    DeleteEntryOne,  // entry 3 moves into the gap at 1
    AddEntry,        // takes number 4
    RenameHeading,
    ChangeEntryThreeFile  // same caption, another document
};
// The operation on the fields.
enum class Operation {
    SaveEntryThree,
    DeleteEntryThree,
    SaveNewEntry,
    SaveHeading
};

// Test data is stored in QVariant, so both enums are declared as meta types. The macro has to
// stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(Elsewhere)
Q_DECLARE_METATYPE(Operation)

void CatalogueEditorTest::fieldsChangedElsewhere_data()
{
    // An operation is refused when the record it started from has changed since the click. Changes
    // to other records must not get in its way.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Elsewhere>("elsewhere");
    QTest::addColumn<bool>("refused");
    // With entry 1 deleted, E3 is now number 1 and number 3 is gone. Saving under the old number
    // would bring back a second copy behind the gap.
    QTest::newRow("save, entry renumbered") << Operation::SaveEntryThree << Elsewhere::DeleteEntryOne << true;
    // The caption is still E3 and only the file differs, so comparing captions alone would miss
    // this change.
    QTest::newRow("save, document changed")
        << Operation::SaveEntryThree << Elsewhere::ChangeEntryThreeFile << true;
    QTest::newRow("save, unrelated entry added") << Operation::SaveEntryThree << Elsewhere::AddEntry << false;
    QTest::newRow("delete, entry renumbered")
        << Operation::DeleteEntryThree << Elsewhere::DeleteEntryOne << true;
    QTest::newRow("delete, nothing changed") << Operation::DeleteEntryThree << Elsewhere::Nothing << false;
    // A new entry takes the number free at the save, whatever was proposed.
    QTest::newRow("new entry, number taken") << Operation::SaveNewEntry << Elsewhere::AddEntry << false;
    // Entries 0 to 3 proposed number 4. After the deletion 0 to 2 remain and the save has to use
    // 3, or it would leave a gap.
    QTest::newRow("new entry, numbers moved down")
        << Operation::SaveNewEntry << Elsewhere::DeleteEntryOne << false;
    QTest::newRow("new entry, nothing changed") << Operation::SaveNewEntry << Elsewhere::Nothing << false;
    // A new entry has no record of its own yet, so its heading is what gets compared.
    QTest::newRow("new entry, heading renamed")
        << Operation::SaveNewEntry << Elsewhere::RenameHeading << true;
    QTest::newRow("heading, renamed") << Operation::SaveHeading << Elsewhere::RenameHeading << true;
    // The heading's record is its caption without the entries, so a deletion below it does not
    // block the rename.
    QTest::newRow("heading, entry deleted") << Operation::SaveHeading << Elsewhere::DeleteEntryOne << false;
}

void CatalogueEditorTest::fieldsChangedElsewhere()
{
    QFETCH(Operation, operation);
    QFETCH(Elsewhere, elsewhere);
    QFETCH(bool, refused);
    EditorFixture f;
    f.writeCatalogue(HeadingWithEntries(4));
    Tfedit& e = f.open();
    // New entries and heading saves start from the node H, the other two operations from the entry
    // E3.
    const bool onHeading = operation == Operation::SaveNewEntry || operation == Operation::SaveHeading;
    f.click(onHeading ? QStringLiteral("H") : QStringLiteral("E3"));
    // A new entry switches edit mode on by itself; using the edit button as well would switch it
    // off again.
    if (operation == Operation::SaveNewEntry)
        ControlsOf(e).Eintragplus->trigger();
    else
        ControlsOf(e).tbedit->trigger();

    const QString path = f.cataloguePath();
    // The foreign change comes after the click has filled the fields and before the operation. It
    // goes through the catalogue functions on the path, so the open editor learns nothing of it.
    switch (elsewhere) {
    case Elsewhere::Nothing: break;
    case Elsewhere::DeleteEntryOne:
        // RecordNow reads the current state just before the call, so this change passes its own
        // check and must report Done.
        QCOMPARE(DeleteEntryIfUnchanged(path, 'A', 1, RecordNow(path, 'A', 1)), CheckedChange::Done);
        break;
    case Elsewhere::AddEntry:
        // Entries 0 to 3 are taken, so the function has to return number 4.
        QCOMPARE(AddEntryNow(path, 'A', "Fremd", "fremd.vl"), std::optional<int>(4));
        break;
    case Elsewhere::RenameHeading:
        QCOMPARE(SaveHeadingIfUnchanged(path, 'A', RecordNow(path, 'A'), "Anders"), CheckedChange::Done);
        break;
    case Elsewhere::ChangeEntryThreeFile:
        QCOMPARE(SaveEntryIfUnchanged(path, 'A', 3, RecordNow(path, 'A', 3), "E3", "anders.vl"),
                 CheckedChange::Done);
        break;
    }
    // Taken after the foreign change, so the comparisons below see only what the editor itself
    // does.
    const QByteArray before = f.catalogue();

    if (operation == Operation::DeleteEntryThree) {
        ControlsOf(e).EintragMinus->trigger();  // Ja to the question
    } else {
        // A save needs a changed caption. Without one a successful save of E3 could leave the file
        // as it was.
        ControlsOf(e).Name->setText(QStringLiteral("Neu"));
        ControlsOf(e).EintragSpeichern->trigger();
    }

    const QString refusal = ChangedMeanwhileMessage();
    // Looks for the refusal among all messages, because a deletion also records its question.
    QCOMPARE(MessageTexts(f.dialogs).contains(refusal), refused);
    if (refused) {
        QCOMPARE(f.catalogue(), before);
        // After a refusal the fields are emptied, so the user has to click again and starts from
        // the current record.
        QCOMPARE(f.fields(), QStringLiteral("|||"));
        QVERIFY(f.tree().contains(QStringLiteral("Fremd")) == (elsewhere == Elsewhere::AddEntry));
    } else {
        QVERIFY(f.catalogue() != before);
        QVERIFY(f.tree().contains(QStringLiteral("Neu")) == (operation != Operation::DeleteEntryThree));
    }
    // With Fremd at number 4 the new entry gets 5, with no change 4, and after the deletion of
    // entry 1 it gets 3.
    if (operation == Operation::SaveNewEntry && !refused) {
        // Behind the last entry, without a gap and over no other entry.
        const int number = elsewhere == Elsewhere::AddEntry ? 5 : elsewhere == Elsewhere::Nothing ? 4 : 3;
        // The field must show the number really used, which can differ from the one proposed when
        // the entry was begun.
        QCOMPARE(ControlsOf(e).id->text(), QString::number(number));
        QVERIFY(f.catalogue().contains(QByteArray::number(number) + "b=Neu\n"));
        // The foreign entry must still be there exactly once, neither overwritten nor doubled.
        QCOMPARE(f.tree().count(QStringLiteral("Fremd")), elsewhere == Elsewhere::AddEntry ? 1 : 0);
    }
}

// Creates the application object that widgets need before the first test builds a window. The
// include below brings in the meta-object code, needed here because the Q_OBJECT class is declared
// in a .cpp.
QTEST_MAIN(CatalogueEditorTest)
#include "tst_catalogue_editor.moc"
