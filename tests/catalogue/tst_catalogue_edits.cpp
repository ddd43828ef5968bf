/*
 * Tests the functions that change a catalogue file, mainly by comparing its bytes after the call
 * with a whole expected file. A test writes its starting file with fixture(), takes the record to
 * be changed from RecordNow() or states it by hand, calls the change, then checks the result and
 * the bytes. Several tests also read the file back with ReadCatalogue() and Render(), because what
 * is written and what is shown can differ. The tests share only the temporary folder and write
 * files under different names, so they can run alone or in any order.
 */
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_edits.h"
#include "catalogue_as_read.h"
#include "catalogue_fixture.h"
#include "platform/file_error.h"

#include <QTest>

using namespace zh;
using zh::test::AddEntryNow;
using zh::test::CrLf;
using zh::test::RecordNow;

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot without that ending, so the two must be renamed together.
class CatalogueEditsTest : public QObject {
    Q_OBJECT

private slots:
    void addHeading_data();
    void addHeading();
    void newEntryNumber_data();
    void newEntryNumber();
    void saveEntry_data();
    void saveEntry();
    void saveHeadingReplacesRootInPlace();
    void deleteHeadingHidesTheHeadingsAfterIt();
    void deleteEntry_data();
    void deleteEntry();
    void addEntryTakesTheNumberFreeAtTheSave();
    void checkedChanges_data();
    void checkedChanges();
    void lineBreaksAreRefused();
    void failedWriteRaisesFileError();

private:
    QString fixture(const QByteArray& linesWithLf);
    // Lives as long as the test object and is then removed with its contents, so files of earlier
    // rows are still there while later ones run.
    QTemporaryDir dir_;
};

QString CatalogueEditsTest::fixture(const QByteArray& linesWithLf)
{
    // Test name and row tag keep the files apart, as in "deleteEntry-only entry.txt". A tag
    // becomes part of a file name, so it must hold no slash. A test without rows has no tag, and a
    // second call in it would overwrite its first file.
    const QString path = dir_.filePath(QTest::currentTestFunction() + QStringLiteral("-") +
                                       QTest::currentDataTag() + QStringLiteral(".txt"));
    // The text must come with bare LF: CrLf() would turn an existing "\r\n" into "\r\r\n".
    test::WriteBytes(path, CrLf(linesWithLf));
    return path;
}

// Builds "[A]\nRoot=A\n[B]\nRoot=B\n" and so on up to Z, a file in which no letter is free for
// another heading.
static QByteArray AllLetters()
{
    QByteArray file;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        file += '[' + QByteArray(1, letter) + "]\nRoot=" + QByteArray(1, letter) + '\n';
    return file;
}

void CatalogueEditsTest::addHeading_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<char>("letter");  // '\0': refused
    QTest::addColumn<QByteArray>("after");
    // A null string skips the check of what is shown; an empty one demands that no heading is
    // shown.
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty file") << QByteArray() << QByteArray("Neu") << 'A' << QByteArray("[A]\nRoot=Neu\n")
                                << "A:Neu{}";
    QTest::newRow("after A B C") << QByteArray("[A]\nRoot=a\n[B]\nRoot=b\n[C]\nRoot=c\n") << QByteArray("d")
                                 << 'D' << QByteArray("[A]\nRoot=a\n[B]\nRoot=b\n[C]\nRoot=c\n[D]\nRoot=d\n")
                                 << "A:a{} B:b{} C:c{} D:d{}";
    // B is the first free letter, but its section goes to the end of the file, not between A and
    // C. The reader stops at the first missing letter, so C is shown again only once B is there.
    QTest::newRow("fills an erased heading's gap")
        << QByteArray("[A]\nRoot=a\n[C]\nRoot=c\n") << QByteArray("b") << 'B'
        << QByteArray("[A]\nRoot=a\n[C]\nRoot=c\n[B]\nRoot=b\n") << "A:a{} B:b{} C:c{}";
    // A caption of "*" marks no heading, so A counts as free. Only Root is replaced: the leftover
    // 0b=x turns up as entry 0 of the new heading.
    QTest::newRow("takes a star heading's letter")
        << QByteArray("[A]\nRoot=*\n0b=x\n") << QByteArray("Neu") << 'A'
        << QByteArray("[A]\nRoot=Neu\n0b=x\n") << "A:Neu{0:x}";
    // The call succeeds and returns A, yet the reader takes the new section for no heading. The
    // expected text is empty, not null, so this is compared.
    QTest::newRow("star caption is written, not shown")
        << QByteArray() << QByteArray("*") << 'A' << QByteArray("[A]\nRoot=*\n") << "";
    // A heading may have an empty caption, unlike an entry, for which saving one is refused.
    QTest::newRow("empty caption") << QByteArray() << QByteArray() << 'A' << QByteArray("[A]\nRoot=\n")
                                   << "A:{}";
    // With A to Z taken, no letter is returned and the file must keep its bytes.
    QTest::newRow("27th refused") << AllLetters() << QByteArray("zu viel") << '\0' << AllLetters()
                                  << QString();
}

void CatalogueEditsTest::addHeading()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, caption);
    QFETCH(char, letter);
    QFETCH(QByteArray, after);
    QFETCH(QString, shown);

    const QString path = fixture(before);
    const std::optional<char> added = AddHeading(path, caption);
    // No letter is ever '\0', so one column can state both the letter and the refusal.
    QCOMPARE(added.value_or('\0'), letter);
    QCOMPARE(test::ReadBytes(path), CrLf(after));
    if (!shown.isNull())
        QCOMPARE(test::Render(ReadCatalogue(path)), shown);
}

// The new number is the lowest n for which neither the key "nb" nor "nd" exists. Only the presence
// of a key counts, not its value, so that a new entry never lands on remains of another.
void CatalogueEditsTest::newEntryNumber_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("number");

    QTest::newRow("no entries") << QByteArray("[A]\nRoot=H\n") << 0;
    QTest::newRow("no section") << QByteArray() << 0;
    QTest::newRow("entries 0 to 2") << QByteArray("[A]\nRoot=H\n0b=a\n0d=a\n1b=b\n1d=b\n2b=c\n2d=c\n") << 3;
    // 0d, 1d and 2d exist, so the answer is 3. The star in 1d does not free number 1.
    QTest::newRow("a star file counts") << QByteArray("[A]\nRoot=H\n0d=a\n1d=*\n2d=c\n") << 3;
    QTest::newRow("an empty file counts") << QByteArray("[A]\nRoot=H\n0d=\n") << 1;
    QTest::newRow("a caption alone counts") << QByteArray("[A]\nRoot=H\n0b=kein d\n") << 1;
    QTest::newRow("an empty caption alone counts") << QByteArray("[A]\nRoot=H\n0b=\n1b=x\n1d=x\n") << 2;
    // 0 has a caption and 1 has a file, so both are taken. 2 has neither key and is chosen
    // although 3 is in use.
    QTest::newRow("first number with neither key") << QByteArray("[A]\nRoot=H\n0b=a\n1d=b\n3b=d\n") << 2;
    // The call asks for 'A' and must find [a]; if case counted, the answer would be 0.
    QTest::newRow("lower-case section") << QByteArray("[a]\nRoot=H\n0d=a\n") << 1;
}

void CatalogueEditsTest::newEntryNumber()
{
    QFETCH(QByteArray, file);
    QFETCH(int, number);
    QCOMPARE(NewEntryNumber(fixture(file), 'A'), number);
}

void CatalogueEditsTest::saveEntry_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("after");  // empty: refused, file unchanged

    // The new keys go to the end of section A, before [B], with 0d ahead of 0b.
    QTest::newRow("new entry: file, then caption")
        << QByteArray("[A]\nRoot=H\n[B]\nRoot=I\n") << 0 << QByteArray("Giro") << QByteArray("giro.vl")
        << QByteArray("[A]\nRoot=H\n0d=giro.vl\n0b=Giro\n[B]\nRoot=I\n");
    // Existing keys keep their places, so here 0b stays ahead of 0d. The path in 0p is not
    // touched.
    QTest::newRow("existing entry replaced in place")
        << QByteArray("[A]\nRoot=H\n0b=alt\n0d=alt.vl\n0p=pfad\n") << 0 << QByteArray("neu")
        << QByteArray("karte*") << QByteArray("[A]\nRoot=H\n0b=neu\n0d=karte*\n0p=pfad\n");
    // An empty file name still gets its key: "0d=" is written, not left out.
    QTest::newRow("empty file name written") << QByteArray("[A]\nRoot=H\n") << 0 << QByteArray("ohne")
                                             << QByteArray() << QByteArray("[A]\nRoot=H\n0d=\n0b=ohne\n");
    // The refusal covers the whole entry: the valid new file name must not be written either.
    QTest::newRow("empty caption refused") << QByteArray("[A]\nRoot=H\n0b=alt\n0d=alt.vl\n") << 0
                                           << QByteArray() << QByteArray("neu.vl") << QByteArray();
}

void CatalogueEditsTest::saveEntry()
{
    QFETCH(QByteArray, before);
    QFETCH(int, number);
    QFETCH(QByteArray, caption);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, after);

    const QString path = fixture(before);
    // An entry that is not there yet is added, as the editor adds one.
    int added = -1;
    // Rows that already hold 0b= go through the save, the others through the add. Only the save
    // uses the number column; the add picks its own number. The record is read just before the
    // call, so it matches and the check for changes does not interfere.
    const CheckedChange result = before.contains("0b=")
        ? SaveEntryIfUnchanged(path, 'A', number, RecordNow(path, 'A', number), caption, file)
        : AddEntryIfHeadingUnchanged(path, 'A', RecordNow(path, 'A'), caption, file, added);
    QCOMPARE(result, after.isEmpty() ? CheckedChange::RefusedEmptyCaption : CheckedChange::Done);
    QCOMPARE(test::ReadBytes(path), CrLf(after.isEmpty() ? before : after));
}

void CatalogueEditsTest::saveHeadingReplacesRootInPlace()
{
    const QString path = fixture("; Kopf\n[A]\nRoot=alt\n0b=e\n[B]\nRoot=b\n");
    QCOMPARE(SaveHeadingIfUnchanged(path, 'A', RecordNow(path, 'A'), "neu"), CheckedChange::Done);
    // The key comes back as lower-case "root" on the old line. The comment line, the entry and
    // section B keep their bytes.
    QCOMPARE(test::ReadBytes(path), CrLf("; Kopf\n[A]\nroot=neu\n0b=e\n[B]\nRoot=b\n"));
    // Headings are shown by caption, so "b" comes before "neu" although A precedes B in the file.
    QCOMPARE(test::Render(ReadCatalogue(path)), QString("B:b{} A:neu{0:e}"));
}

void CatalogueEditsTest::deleteHeadingHidesTheHeadingsAfterIt()
{
    const QString path = fixture("[A]\nRoot=a\n[B]\nRoot=b\n0b=x\n0d=x.vl\n0p=p\n[C]\nRoot=c\n");
    // The section goes with all its keys, the path 0p included.
    QCOMPARE(DeleteHeadingIfUnchanged(path, 'B', RecordNow(path, 'B')), CheckedChange::Done);
    QCOMPARE(test::ReadBytes(path), CrLf("[A]\nRoot=a\n[C]\nRoot=c\n"));
    // C is still in the file, but the reader stops at the missing B. Adding a heading would fill B
    // and bring C back into view.
    QCOMPARE(test::Render(ReadCatalogue(path)), QString("A:a{}"));
}

// Deleting closes the gap by moving caption and file of the last entry into the freed number, so
// the numbers stay without a hole and at most one entry is renumbered.
void CatalogueEditsTest::deleteEntry_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("after");

    // Entry 1 goes and 3 is the last, so e3 and d3 move into 1b and 1d, and 3b and 3d are removed.
    // The keys 1p and 3p stay where they were.
    QTest::newRow("last entry moves into the gap, paths stay")
        << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n1b=e1\n1d=d1\n1p=p1\n2b=e2\n2d=d2\n3b=e3\n3d=d3\n3p=p3\n")
        << 1 << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n1b=e3\n1d=d3\n1p=p1\n2b=e2\n2d=d2\n3p=p3\n");
    // Nothing has to move: only 1b and 1d go, and 1p is left behind.
    QTest::newRow("last entry itself") << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n1b=e1\n1d=d1\n1p=p1\n") << 1
                                       << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n1p=p1\n");
    QTest::newRow("only entry") << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n[B]\nRoot=I\n") << 0
                                << QByteArray("[A]\nRoot=H\n[B]\nRoot=I\n");
    // The search for the last entry counts up and stops before 2b=*, so 1 is the last and moves
    // into 0. Entry 3 behind the star is neither found nor changed.
    QTest::newRow("a star caption ends the search")
        << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n1b=e1\n1d=d1\n2b=*\n2d=d2\n3b=e3\n3d=d3\n") << 0
        << QByteArray("[A]\nRoot=H\n0b=e1\n0d=d1\n2b=*\n2d=d2\n3b=e3\n3d=d3\n");
    // The search passes over the empty 1b and finds 2 as the last entry, which moves into 0.
    QTest::newRow("an empty caption does not")
        << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n1b=\n1d=d1\n2b=e2\n2d=d2\n") << 0
        << QByteArray("[A]\nRoot=H\n0b=e2\n0d=d2\n1b=\n1d=d1\n");
    // Entry 1 has no file key. Its move must empty 0d, or e1 would be left pointing at d0, the
    // document of the deleted entry.
    QTest::newRow("last entry without a file")
        << QByteArray("[A]\nRoot=H\n0b=e0\n0d=d0\n1b=e1\n") << 0 << QByteArray("[A]\nRoot=H\n0b=e1\n0d=\n");
}

void CatalogueEditsTest::deleteEntry()
{
    QFETCH(QByteArray, before);
    QFETCH(int, number);
    QFETCH(QByteArray, after);

    const QString path = fixture(before);
    QCOMPARE(DeleteEntryIfUnchanged(path, 'A', number, RecordNow(path, 'A', number)), CheckedChange::Done);
    QCOMPARE(test::ReadBytes(path), CrLf(after));
}

// A line break would add lines, even sections, to the file.
// Another editor saved an entry under the number this one was shown.
void CatalogueEditsTest::addEntryTakesTheNumberFreeAtTheSave()
{
    const QString path = fixture("[A]\nRoot=H\n0b=a\n0d=a.vl\n");
    // The number an editor would show before saving. It is only a forecast and reserves nothing.
    QCOMPARE(NewEntryNumber(path, 'A'), 1);
    QCOMPARE(AddEntryNow(path, 'A', "fremd", "fremd.vl"), std::optional<int>(1));
    // The other entry has taken 1 by now, so this one gets 2 and overwrites nothing.
    QCOMPARE(AddEntryNow(path, 'A', "meins", "meins.vl"), std::optional<int>(2));
    QCOMPARE(test::Render(ReadCatalogue(path)), QString("A:H{0:a>a.vl,1:fremd>fremd.vl,2:meins>meins.vl}"));
    // An empty caption yields no number at all.
    QCOMPARE(AddEntryNow(path, 'A', "", "leer.vl"), std::nullopt);
}

void CatalogueEditsTest::checkedChanges_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("readCaption");  // what the fields were filled with
    QTest::addColumn<QByteArray>("readFile");
    // Null and empty differ here: an empty text means the change is made and leaves an empty file.
    QTest::addColumn<QByteArray>("after");  // null: changed meanwhile, file left as it was

    // Entry 1 of A is "b > b.vl"; the heading A is "H".
    QTest::newRow("save entry as read") << QByteArray("save entry") << QByteArray("b") << QByteArray("b.vl")
                                        << QByteArray("[A]\nRoot=H\n0b=a\n0d=a.vl\n1b=neu\n1d=neu.vl\n");
    QTest::newRow("save entry, caption changed meanwhile")
        << QByteArray("save entry") << QByteArray("alt") << QByteArray("b.vl") << QByteArray();
    // The caption still matches and only the file name differs, which is enough to refuse. Both
    // fields are compared.
    QTest::newRow("save entry, document changed meanwhile")
        << QByteArray("save entry") << QByteArray("b") << QByteArray("alt.vl") << QByteArray();
    QTest::newRow("delete entry as read") << QByteArray("delete entry") << QByteArray("b")
                                          << QByteArray("b.vl") << QByteArray("[A]\nRoot=H\n0b=a\n0d=a.vl\n");
    // Entry 2 was moved into 1 by a deletion elsewhere: the number now names another entry.
    QTest::newRow("delete entry, renumbered meanwhile")
        << QByteArray("delete entry") << QByteArray("c") << QByteArray("c.vl") << QByteArray();
    QTest::newRow("save heading as read") << QByteArray("save heading") << QByteArray("H") << QByteArray()
                                          << QByteArray("[A]\nroot=neu\n0b=a\n0d=a.vl\n1b=b\n1d=b.vl\n");
    QTest::newRow("save heading, changed meanwhile")
        << QByteArray("save heading") << QByteArray("G") << QByteArray() << QByteArray();
    // A is the only section, so the file ends up empty. The text must be QByteArray("") because a
    // null one would mean a refusal.
    QTest::newRow("delete heading as read")
        << QByteArray("delete heading") << QByteArray("H") << QByteArray() << QByteArray("");
    QTest::newRow("delete heading, changed meanwhile")
        << QByteArray("delete heading") << QByteArray("G") << QByteArray() << QByteArray();
    // The check looks at the heading's caption, not at its entries. 0 and 1 are taken, so the new
    // entry becomes 2, file key first.
    QTest::newRow("add entry to the heading as read")
        << QByteArray("add entry") << QByteArray("H") << QByteArray()
        << QByteArray("[A]\nRoot=H\n0b=a\n0d=a.vl\n1b=b\n1d=b.vl\n2d=neu.vl\n2b=neu\n");
    // Erased and made anew by another editor: the section holds another heading now.
    QTest::newRow("add entry, heading changed meanwhile")
        << QByteArray("add entry") << QByteArray("G") << QByteArray() << QByteArray();
}

void CatalogueEditsTest::checkedChanges()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, readCaption);
    QFETCH(QByteArray, readFile);
    QFETCH(QByteArray, after);

    const QByteArray before = "[A]\nRoot=H\n0b=a\n0d=a.vl\n1b=b\n1d=b.vl\n";
    const QString path = fixture(before);
    const RecordAsRead read{readCaption, readFile};
    CheckedChange result = CheckedChange::Done;
    // A name without a branch of its own ends up at the last else and deletes the heading, so a
    // new operation needs its branch here.
    if (operation == "save entry")
        result = SaveEntryIfUnchanged(path, 'A', 1, read, "neu", "neu.vl");
    else if (operation == "delete entry")
        result = DeleteEntryIfUnchanged(path, 'A', 1, read);
    else if (operation == "save heading")
        result = SaveHeadingIfUnchanged(path, 'A', read, "neu");
    else if (operation == "add entry") {
        int number = -1;
        result = AddEntryIfHeadingUnchanged(path, 'A', read, "neu", "neu.vl", number);
        // The number is set only when the entry was added; after a refusal it must still be the -1
        // from above.
        QCOMPARE(number, result == CheckedChange::Done ? 2 : -1);
    } else
        result = DeleteHeadingIfUnchanged(path, 'A', read);
    const bool done = !after.isNull();
    QCOMPARE(result, done ? CheckedChange::Done : CheckedChange::ChangedMeanwhile);
    QCOMPARE(test::ReadBytes(path), CrLf(done ? after : before));
}

void CatalogueEditsTest::lineBreaksAreRefused()
{
    const QByteArray before = "[A]\nRoot=H\n0b=e\n0d=d\n";
    const QString path = fixture(before);
    // Written as it stands, this caption would close its line and start another [A] section with a
    // Root of its own.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AddHeading(path, "x\r\n[A]\r\nRoot=y"));
    const RecordAsRead entry{"e", "d"};
    // This record and the entry above match the file, so the exception comes from the line break
    // and cannot be mixed up with a refusal because of a change.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SaveHeadingIfUnchanged(path, 'A', {"H", {}}, "x\n"));
    // A lone "\r" counts as a line break too, and the file name is checked like the caption.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SaveEntryIfUnchanged(path, 'A', 0, entry, "e", "d\r"));
    QCOMPARE(test::ReadBytes(path), CrLf(before));
}

// Root cannot write under a regular file either.
void CatalogueEditsTest::failedWriteRaisesFileError()
{
    const QString blocker = fixture("[A]\nRoot=H\n");
    // A regular file stands where a folder is needed, so nothing can be created below it, whatever
    // rights the test runs with.
    const QString path = blocker + QStringLiteral("/content.txt");
    QVERIFY_THROWS_EXCEPTION(FileError, AddHeading(path, "x"));
    // No heading "H" can be read at this path, yet the caller must get the FileError and not
    // ChangedMeanwhile.
    QVERIFY_THROWS_EXCEPTION(FileError, SaveHeadingIfUnchanged(path, 'A', {"H", {}}, "x"));
    QCOMPARE(test::ReadBytes(blocker), CrLf("[A]\nRoot=H\n"));
}

// The guiless main needs no display. The class is declared in a .cpp file, so the moc output has
// to be included after it, or its meta-object would be missing at link time.
QTEST_GUILESS_MAIN(CatalogueEditsTest)
#include "tst_catalogue_edits.moc"
