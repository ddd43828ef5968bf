/*
 * Tests how a catalogue file is read and which window sizes follow from it. The reading tests
 * write a file to the temporary folder, call ReadCatalogue() and check the headings and entries,
 * in most rows as the one line that Render() makes of them. The tree width and the node count come
 * out of the same reading and are the two inputs of EditorGeometryFor(), which a table of its own
 * checks at its limits. Files get different names, so no test relies on another.
 */
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_sizing.h"
#include "catalogue_fixture.h"

#include <QTest>

using namespace zh;
using zh::test::CrLf;

class CatalogueReadTest : public QObject {
    Q_OBJECT

private slots:
    void readsByTheRules_data();
    void readsByTheRules();
    void headingsGoOnPastZ();
    void missingFileIsEmpty();
    void readingLeavesTheFileAsItWas();
    void editorGeometry_data();
    void editorGeometry();

private:
    QTemporaryDir dir_;
};

// Headings are read from A up to the first section that has no Root or the caption "*", entries
// from 0 up to the first missing or empty caption. Both are then sorted by caption. The node count
// is headings plus entries, and the width is 150 unless the file gives a number.
void CatalogueReadTest::readsByTheRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("nodes");

    QTest::newRow("empty file") << QByteArray() << "" << 150 << 0;
    // Two headings and three entries make the 5 nodes.
    QTest::newRow("example") << QByteArray("[Config]\nWidth=200\n[A]\nRoot=Banken\n0b=Girokonto\n0d=giro.vl\n"
                                           "1b=Karten\n1d=karte*\n[B]\nRoot=Internet\n0b=Mail\n0d=mail.vl\n")
                             << "A:Banken{0:Girokonto>giro.vl,1:Karten>karte*} B:Internet{0:Mail>mail.vl}"
                             << 200 << 5;
    QTest::newRow("gap in sections") << QByteArray("[A]\nRoot=Eins\n[C]\nRoot=Drei\n") << "A:Eins{}" << 150
                                     << 1;
    QTest::newRow("gap in entries") << QByteArray("[A]\nRoot=H\n0b=null\n2b=zwei\n") << "A:H{0:null}" << 150
                                    << 2;
    // For the reader an empty caption ends the entries, whereas the search for the last entry on
    // deletion passes over it.
    QTest::newRow("empty caption ends entries")
        << QByteArray("[A]\nRoot=H\n0b=null\n1b=\n2b=zwei\n") << "A:H{0:null}" << 150 << 2;
    QTest::newRow("entry without file, with path")
        << QByteArray("[A]\nRoot=H\n0b=ohne\n0p=C:\\x\n") << "A:H{0:ohne|C:\\x}" << 150 << 2;
    QTest::newRow("lower-case section and key")
        << QByteArray("[a]\nroot=klein\n0B=e\n0D=f.vl\n") << "A:klein{0:e>f.vl}" << 150 << 2;
    // Sorting moves a heading but leaves it its section letter, by which the changing functions
    // address it.
    QTest::newRow("headings sorted by caption")
        << QByteArray("[A]\nRoot=Zoll\n[B]\nRoot=Bank\n[C]\nRoot=Mail\n") << "B:Bank{} C:Mail{} A:Zoll{}"
        << 150 << 3;
    // The numbers 1, 2, 0 show that an entry keeps the number of its keys after sorting.
    QTest::newRow("entries sorted by caption")
        << QByteArray("[A]\nRoot=H\n0b=Zoll\n1b=Bank\n2b=Mail\n") << "A:H{1:Bank,2:Mail,0:Zoll}" << 150 << 4;
    // The star also ends the reading, so B is not shown either.
    QTest::newRow("star caption is no heading") << QByteArray("[A]\nRoot=*\n[B]\nRoot=B\n") << "" << 150 << 0;
    // Only a caption that is exactly "*" has the special meaning.
    QTest::newRow("star inside caption is a heading") << QByteArray("[A]\nRoot=**\n") << "A:**{}" << 150 << 1;
    QTest::newRow("heading without Root ends headings")
        << QByteArray("[A]\n0b=x\n[B]\nRoot=B\n") << "" << 150 << 0;
    // Root is there but empty, which makes a heading; a section without the key, as in the row
    // above, makes none.
    QTest::newRow("empty heading caption is shown")
        << QByteArray("[A]\nRoot=\n0b=x\n") << "A:{0:x}" << 150 << 2;
    // Sections and keys may stand in any order. "$12C" is read as hexadecimal: 256 + 32 + 12 =
    // 300.
    QTest::newRow("key order carries no meaning")
        << QByteArray("[B]\n0b=b0\nRoot=Zwei\n[A]\n1d=a1.vl\n0b=a0\nRoot=Eins\n1b=a1\n[Config]\nWidth=$12C\n")
        << "A:Eins{0:a0,1:a1>a1.vl} B:Zwei{0:b0}" << 300 << 5;
    QTest::newRow("width not a number") << QByteArray("[Config]\nWidth=breit\n") << "" << 150 << 0;
    QTest::newRow("other sections and keys passed over")
        << QByteArray("; Kommentar\n[Sonst]\nRoot=nein\n[A]\nRoot=H\nx=y\n0b=e\n0x=z\n") << "A:H{0:e}" << 150
        << 2;
}

void CatalogueReadTest::readsByTheRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QFETCH(int, width);
    QFETCH(int, nodes);

    const QString path = dir_.filePath(QTest::currentDataTag() + QStringLiteral(".txt"));
    test::WriteBytes(path, CrLf(file));
    const Catalogue catalogue = ReadCatalogue(path);
    QCOMPARE(test::Render(catalogue), expected);
    QCOMPARE(catalogue.width, width);
    QCOMPARE(catalogue.nodeCount(), nodes);
}

// Headings written after "Z" (by hand, or by a version without the limit of
// 26) are read on, up to the first missing letter.
void CatalogueReadTest::headingsGoOnPastZ()
{
    QByteArray file;
    // Runs past 'Z' (90) to '[' (91) and '\' (92), which makes 26 + 2 = 28 headings and section
    // lines such as "[[]".
    for (char letter = 'A'; letter <= '\\'; ++letter)
        file += '[' + QByteArray(1, letter) + "]\nRoot=H" + QByteArray(1, letter) + '\n';
    // ']' (93) is left out, so '^' (94) lies behind a gap and must not be read.
    file += "[^]\nRoot=hinter der Luecke\n";
    const QString path = dir_.filePath("past-z.txt");
    test::WriteBytes(path, CrLf(file));
    const Catalogue catalogue = ReadCatalogue(path);
    QCOMPARE(int(catalogue.headings.size()), 28);
    // Looks through all headings because they are sorted by caption, so a letter has no fixed
    // position.
    const auto hasSection = [&](char letter) {
        return std::any_of(catalogue.headings.begin(), catalogue.headings.end(),
                           [&](const CatalogueHeading& h) { return h.section == letter; });
    };
    QVERIFY(hasSection('['));
    QVERIFY(hasSection('\\'));
    QVERIFY(!hasSection('^'));
}

void CatalogueReadTest::missingFileIsEmpty()
{
    // Not even the folder exists. Reading gives an empty catalogue with the default width and
    // raises no error.
    const Catalogue catalogue = ReadCatalogue(dir_.filePath("missing/content.txt"));
    QVERIFY(catalogue.headings.empty());
    QCOMPARE(catalogue.width, 150);
    // With no nodes and the default width the window has its smallest size.
    const EditorGeometry geometry = EditorGeometryFor(catalogue.width, catalogue.nodeCount());
    QCOMPARE(geometry.windowWidth, 510);
    QCOMPARE(geometry.windowHeight, 190);
}

void CatalogueReadTest::readingLeavesTheFileAsItWas()
{
    // Anything that rewrote the file would be likely to show: bare LF, a blank line, and a section
    // B without a Root.
    const QByteArray bytes = "[A]\nRoot=H\n\n0b=e\n[B]\n0b=ohne Root\n";  // LF only, a blank line
    const QString path = dir_.filePath("untouched.txt");
    test::WriteBytes(path, bytes);
    ReadCatalogue(path);
    QCOMPARE(test::ReadBytes(path), bytes);
}

// The rows fit these sums: panel = width + 20, group box = width + 10, window width = width + 330
// but at least 510, and window height = 18 * nodes + 75, kept between 190 and 600.
void CatalogueReadTest::editorGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("treePanel");
    QTest::addColumn<int>("groupBoxLeft");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("windowHeight");

    // 6 * 18 + 75 = 183 is below the minimum, so 190 holds; 7 nodes give 201 and are the first to
    // raise the height.
    QTest::newRow("6 nodes") << 150 << 6 << 170 << 160 << 510 << 190;
    QTest::newRow("7 nodes") << 150 << 7 << 170 << 160 << 510 << 201;
    QTest::newRow("29 nodes") << 150 << 29 << 170 << 160 << 510 << 597;
    // 30 * 18 + 75 = 615 is cut to 600, while 29 nodes still fit with 597.
    QTest::newRow("30 nodes") << 150 << 30 << 170 << 160 << 510 << 600;
    QTest::newRow("many nodes") << 150 << 52026 << 170 << 160 << 510 << 600;
    // 180 + 330 is exactly the minimum of 510, so one more pixel of width is the first to widen
    // the window.
    QTest::newRow("width 180") << 180 << 0 << 200 << 190 << 510 << 190;
    QTest::newRow("width 181") << 181 << 0 << 201 << 191 << 511 << 190;
    QTest::newRow("width 300") << 300 << 0 << 320 << 310 << 630 << 190;
    // A negative width goes through to the tree and the group box; only the window has a lower
    // limit.
    QTest::newRow("negative width") << -50 << 0 << -30 << -40 << 510 << 190;
    // Adding to the largest int would overflow, which is undefined for signed numbers, so the sums
    // must stop at the maximum.
    QTest::newRow("largest width saturates")
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::max()
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::max()
        << std::numeric_limits<int>::max() << 600;
}

void CatalogueReadTest::editorGeometry()
{
    QFETCH(int, width);
    QFETCH(int, nodes);
    QFETCH(int, treePanel);
    QFETCH(int, groupBoxLeft);
    QFETCH(int, windowWidth);
    QFETCH(int, windowHeight);

    const EditorGeometry geometry = EditorGeometryFor(width, nodes);
    QCOMPARE(geometry.treeWidth, width);
    QCOMPARE(geometry.groupBoxLeft, groupBoxLeft);
    // The hint has no column of its own: it must line up with the group box.
    QCOMPARE(geometry.hintLeft, groupBoxLeft);
    QCOMPARE(geometry.windowWidth, windowWidth);
    QCOMPARE(geometry.windowHeight, windowHeight);
    QCOMPARE(MainTreePanelWidth(width), treePanel);
}

QTEST_GUILESS_MAIN(CatalogueReadTest)
#include "tst_catalogue_read.moc"
