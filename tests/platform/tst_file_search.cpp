// The search for a pattern entry's documents: Windows wildcard rules, every
// kind of directory entry, and names in alphabetical order.

#include "platform/file_search.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zh;
using zh::test::WriteBytes;

// Checks the name matcher alone through a table of patterns, then the directory search built on
// such patterns against real temporary folders. The search takes a folder, which these tests pass
// with a closing slash, and a pattern that may carry a folder part of its own. It returns bare
// names in order, and an empty list when there is no such folder.
class FileSearchTest : public QObject {
    Q_OBJECT

private slots:
    void wildcards_data();
    void wildcards();
    void findsEveryKindOfEntrySorted();
    void searchesTheFolderPart();
    void missingFolderGivesNothing();
};

void FileSearchTest::wildcards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("star in the name") << "karte*.vl"
                                      << "karte1.vl" << true;
    QTest::newRow("star matches nothing") << "karte*.vl"
                                          << "karte.vl" << true;
    // The star takes ".alt" as well; only the last ".vl" has to meet the literal.
    QTest::newRow("star over inner dots") << "karte*.vl"
                                          << "karte.alt.vl" << true;
    QTest::newRow("other extension") << "karte*.vl"
                                     << "karte1.vlx" << false;
    QTest::newRow("extension not last") << "karte*.vl"
                                        << "karte1.vl.bak" << false;
    QTest::newRow("case counts") << "KARTE*.vl"
                                 << "karte1.vl" << false;
    QTest::newRow("hidden name") << "*.vl"
                                 << ".vl" << true;
    QTest::newRow("question mark is one character") << "k?rte.vl"
                                                    << "karte.vl" << true;
    QTest::newRow("question mark is not two") << "k?rte.vl"
                                              << "kaarte.vl" << false;
    // A question mark directly before a dot or at the end of the name may stand for no character,
    // so "karte?" also covers "karte".
    QTest::newRow("question mark before the dot may be none") << "karte?.vl"
                                                              << "karte.vl" << true;
    QTest::newRow("two question marks before the dot") << "karte??.vl"
                                                       << "karte1.vl" << true;
    // Each mark takes one character at most: two marks cover "12" and the "3" is left over.
    QTest::newRow("question marks do not stretch") << "karte??.vl"
                                                   << "karte123.vl" << false;
    QTest::newRow("question mark at the end may be none") << "a?"
                                                          << "a" << true;
    // The mark would have to take the dot, which it never does, and the "b" after it cannot match
    // a dot either.
    QTest::newRow("question mark does not match the dot") << "a?b"
                                                          << "a.b" << false;
    // The dot in the pattern can be met by the end of the name, so this pattern finds names
    // without any dot too.
    QTest::newRow("star dot star matches a name without dot") << "*.*"
                                                              << "readme" << true;
    QTest::newRow("star dot star matches a dotted name") << "*.*"
                                                         << "a.b.c" << true;
    QTest::newRow("star dot matches a name without extension") << "*."
                                                               << "readme" << true;
    // A closing dot in the pattern demands that no extension follows; "vl" would be left over.
    QTest::newRow("star dot refuses an extension") << "*."
                                                   << "a.vl" << false;
    QTest::newRow("star alone") << "*"
                                << "anything.at.all" << true;
    QTest::newRow("literal needs the whole name") << "giro.vl"
                                                  << "giro.vl2" << false;
    QTest::newRow("umlauts") << QStringView(u"k\u00E4se*").toString() << QStringView(u"k\u00E4se1").toString()
                             << true;
    // Long runs of wildcards, as a hand-written entry may hold them, mean what short ones do.
    const QString questions(2000, u'?');
    // Six marks take "karte1" and the other 1994 stand for nothing. A matcher that tried every way
    // of sharing them out would not finish in reasonable time.
    QTest::newRow("many question marks before the dot") << questions + ".vl"
                                                        << "karte1.vl" << true;
    QTest::newRow("many question marks, no dot") << questions << "karte1.vl" << false;
    // The marks get as far as the dot and stop there, where the pattern asks for "x".
    QTest::newRow("many question marks need the dot") << "k" + questions + "x"
                                                      << "karte1.vl" << false;
    QTest::newRow("stars in a row") << "**a***"
                                    << "bab" << true;
    // The stars together take ".x", which leaves ".vl" for the literal end.
    QTest::newRow("stars in a row before a dot pass it") << "k**.vl"
                                                         << "k.x.vl" << true;
    // Whether the star takes nothing or ".x", the name's ".vl" stays unmatched.
    QTest::newRow("one star before a dot stops at the last") << "k*.x"
                                                             << "k.x.vl" << false;
    // The name ends while literals remain, so the matcher has to stop there and not read past its
    // end.
    QTest::newRow("more literals than the name has") << "karte1.vl" + QString(10, u'x') + "*"
                                                     << "karte1.vl" << false;
}

void FileSearchTest::wildcards()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(WildcardMatches(pattern, name), matches);
}

void FileSearchTest::findsEveryKindOfEntrySorted()
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Created out of order, so a sorted result cannot come from the order of creation. "B.vl.alt"
    // and "notiz.txt" must be left out, as ".vl" has to end the name.
    for (const char* name : {"c.vl", "b.vl", "A.vl", ".versteckt.vl", "notiz.txt", "B.vl.alt"})
        WriteBytes(d.filePath(name), "x");
    QVERIFY(d.mkdir("ordner.vl"));
    // The link's target does not exist. A search that follows links to test for existence would
    // drop this entry.
    QVERIFY(QFile::link(d.filePath("gibtsnicht"), d.filePath("kaputt.vl")));

    const QStringList expected = {".versteckt.vl", "A.vl", "b.vl", "c.vl", "kaputt.vl", "ordner.vl"};
    QCOMPARE(FindMatchingFiles(dir.path() + "/", "*.vl"), expected);
}

void FileSearchTest::searchesTheFolderPart()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    WriteBytes(dir.filePath("sub/karte2.vl"), "x");
    WriteBytes(dir.filePath("sub/karte1.vl"), "x");
    // Fits the name part of the pattern but lies one folder too high, so it must not turn up.
    WriteBytes(dir.filePath("karte3.vl"), "x");
    QCOMPARE(FindMatchingFiles(dir.path() + "/", "sub/karte*.vl"), (QStringList{"karte1.vl", "karte2.vl"}));
}

void FileSearchTest::missingFolderGivesNothing()
{
    QTemporaryDir dir;
    QCOMPARE(FindMatchingFiles(dir.filePath("fehlt/"), "*.vl"), QStringList());
    // Here the base folder exists and only the folder part of the pattern is missing; the result
    // is the same empty list, not an error.
    QCOMPARE(FindMatchingFiles(dir.path() + "/", "fehlt/*.vl"), QStringList());
}

QTEST_GUILESS_MAIN(FileSearchTest)
#include "tst_file_search.moc"
