// The line diff: a table of small cases with the exact changes, and random
// texts checked against a plain longest-common-subsequence count, so that
// every diff keeps the common lines in order and is one of the shortest.

#include "documents/line_diff.h"

#include <QStringList>
#include <QtTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace zh;

namespace {

// "a b c" is a text of the three lines a, b and c.
DocumentText TextOf(const QString& words)
{
    DocumentText text;
    // Skipping empty parts makes "" a text of no lines rather than of one empty line, which the
    // rows with an empty side rely on.
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts))
        text.appendLine(word.toStdString());
    return text;
}

// "-2 +2": line 2 of the first text removed, line 2 of the second added (from 0).
QString Written(const LineDiff& diff)
{
    // Keeps the order of `diff.changes`, so comparing the written form also pins how removals and
    // additions follow each other.
    QStringList parts;
    for (const LineChange& change : diff.changes)
        parts << (change.kind == LineChange::Kind::Removed ? u'-' : u'+') + QString::number(change.line);
    return parts.join(u' ');
}

// `table[i][j]` is the longest common count of a from line i and b from line j. The extra row and
// column stay 0 for the ends, so filling runs backwards. For "a b c" and "c a b" the result is 2.
// Time and memory grow with the product of the line counts, which suits short texts.
std::size_t LongestCommon(const DocumentText& a, const DocumentText& b)
{
    std::vector<std::vector<std::size_t>> table(a.lineCount() + 1,
                                                std::vector<std::size_t>(b.lineCount() + 1));
    for (std::size_t i = a.lineCount(); i-- > 0;)
        for (std::size_t j = b.lineCount(); j-- > 0;)
            table[i][j] =
                a.line(i) == b.line(j) ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    return table[0][0];
}

// The lines the diff keeps, in order, are the same in both texts, and each
// kind's line numbers rise.
void CheckKeptLines(const LineDiff& diff, const DocumentText& a, const DocumentText& b)
{
    // The flags mark what the changes take out of each text; what stays unmarked on either side is
    // the kept part.
    std::vector<bool> removed(a.lineCount()), added(b.lineCount());
    std::size_t lastRemoved = 0, lastAdded = 0;
    bool anyRemoved = false, anyAdded = false;
    for (const LineChange& change : diff.changes) {
        if (change.kind == LineChange::Kind::Removed) {
            QVERIFY(!anyRemoved || change.line > lastRemoved);
            // Must come before the flag is set: a failing QVERIFY returns, so the vector is not
            // indexed past its end.
            QVERIFY(change.line < a.lineCount());
            removed[change.line] = true;
            lastRemoved = change.line;
            anyRemoved = true;
        } else {
            QVERIFY(!anyAdded || change.line > lastAdded);
            QVERIFY(change.line < b.lineCount());
            added[change.line] = true;
            lastAdded = change.line;
            anyAdded = true;
        }
    }
    // For "a b c" and "a x c" with "-1 +1", both sides keep a and c.
    std::vector<std::string> keptA, keptB;
    for (std::size_t i = 0; i < a.lineCount(); ++i)
        if (!removed[i])
            keptA.emplace_back(a.line(i));
    for (std::size_t j = 0; j < b.lineCount(); ++j)
        if (!added[j])
            keptB.emplace_back(b.line(j));
    QCOMPARE(keptA, keptB);
}

}  // namespace

// `cases` pins exact output, the random test pins the length of the diff, and the last test covers
// a bound too small for the shortest one.
class LineDiffTest : public QObject {
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void randomTextsGetAShortestDiff();
    void boundReportsTheChangedPartWhole();
};

void LineDiffTest::cases_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("changes");

    QTest::newRow("same") << "a b c"
                          << "a b c"
                          << "";
    QTest::newRow("both empty") << ""
                                << ""
                                << "";
    QTest::newRow("from nothing") << ""
                                  << "a b"
                                  << "+0 +1";
    QTest::newRow("to nothing") << "a b"
                                << ""
                                << "-0 -1";
    QTest::newRow("added in the middle") << "a b c"
                                         << "a b x c"
                                         << "+2";
    QTest::newRow("removed at the start") << "a b c"
                                          << "b c"
                                          << "-0";
    QTest::newRow("removed at the end") << "a b c"
                                        << "a b"
                                        << "-2";
    QTest::newRow("one line changed") << "a b c"
                                      << "a x c"
                                      << "-1 +1";
    // Removes b and adds x around the kept a and c, then removes d and adds y and z. Removals
    // carry line numbers of the first text, additions those of the second.
    QTest::newRow("two runs, removed first in each") << "a b c d e"
                                                     << "a x c y z e"
                                                     << "-1 +1 -3 +3 +4";
    QTest::newRow("block replaced") << "a b c d"
                                    << "a x y d"
                                    << "-1 -2 +1 +2";
    // Keeping a and b costs two changes; keeping c instead would cost four.
    QTest::newRow("line moved to the front") << "a b c"
                                             << "c a b"
                                             << "+0 -2";
    // Removing any one of the three lines would be equally short; the row fixes the choice on the
    // last.
    QTest::newRow("repeated lines") << "a a a"
                                    << "a a"
                                    << "-2";
}

void LineDiffTest::cases()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, changes);
    const DocumentText a = TextOf(before);
    const DocumentText b = TextOf(after);
    const LineDiff diff = DiffLines(a, b);
    QCOMPARE(Written(diff), changes);
    QVERIFY(diff.shortest);
    CheckKeptLines(diff, a, b);
}

// The fixed seed repeats the same texts on every run with the same standard library, so a failure
// can be reproduced.
void LineDiffTest::randomTextsGetAShortestDiff()
{
    // Few distinct lines, so that texts share many in changing order.
    std::mt19937 random(26);
    // Length 0 is included, so empty texts can come up on either side.
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> word(0, 4);
    for (int round = 0; round < 300; ++round) {
        DocumentText a, b;
        for (int i = length(random); i > 0; --i)
            a.appendLine(std::string(1, char('a' + word(random))));
        for (int i = length(random); i > 0; --i)
            b.appendLine(std::string(1, char('a' + word(random))));
        const LineDiff diff = DiffLines(a, b);
        QVERIFY(diff.shortest);
        CheckKeptLines(diff, a, b);
        // Each line outside the longest common part is one change. With 3 and 3 lines and 2 in
        // common that is 3 + 3 - 4 = 2; a larger number means a valid diff that is not the
        // shortest.
        QCOMPARE(diff.changes.size(), a.lineCount() + b.lineCount() - 2 * LongestCommon(a, b));
    }
}

void LineDiffTest::boundReportsTheChangedPartWhole()
{
    // Common start and end stay out of it; the part between is reported whole.
    const DocumentText a = TextOf(QStringLiteral("s a b c e"));
    const DocumentText b = TextOf(QStringLiteral("s x b y e"));
    // The shortest diff keeps s, b and e and needs 5 + 5 - 6 = 4 changes, more than the bound of
    // 2. The result then has six changes, and even the common b is reported as removed and added.
    const LineDiff bounded = DiffLines(a, b, 2);
    QVERIFY(!bounded.shortest);
    QCOMPARE(Written(bounded), QStringLiteral("-1 -2 -3 +1 +2 +3"));
    // The longer diff must still be a correct one: s and e remain on both sides.
    CheckKeptLines(bounded, a, b);
    // Within the bound the shortest.
    const LineDiff enough = DiffLines(a, b, 4);
    QVERIFY(enough.shortest);
    QCOMPARE(Written(enough), QStringLiteral("-1 +1 -3 +3"));
}

QTEST_GUILESS_MAIN(LineDiffTest)
#include "tst_line_diff.moc"
