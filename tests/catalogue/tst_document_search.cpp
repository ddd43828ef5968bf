// The search over entry captions and document texts: what it finds and in
// which order, case folding in Windows-1252, lines as the bounds of a match,
// documents it skips and counts, damaged documents, progress and cancelling.

#include "catalogue/catalogue_search.h"
#include "crypto/document.h"
#include "documents/document_search.h"

#include "../platform/test_files.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace zh;
using namespace zh::test;

namespace {

// Documents are written and searched under this key unless a test passes another one to
// writeDocument().
const std::string kKey = "Schluesselfolge der Suche";

// One data folder with documents and the entries that list them.
class SearchFolder {
public:
    // Ends in a slash because file names are appended to it directly, as path() does.
    QString dataDir() const { return dir_.path() + u'/'; }
    QString path(const QString& name) const { return dataDir() + name; }

    void writeDocument(const QString& name, const QByteArray& plain, const std::string& key = kKey) const
    {
        // Passed with its length, not as a C string, so that a zero byte would not cut the text
        // short. The stored bytes below are handled the same way.
        const std::string stored =
            EncryptPlainText(std::string_view(plain.constData(), std::size_t(plain.size())), key);
        WriteBytes(path(name), QByteArray(stored.data(), qsizetype(stored.size())));
    }

    // Each hit as "entry|document|line|text|offset+length", and the summary.
    QStringList search(const QByteArray& text, const SearchOptions& options = {}) const
    {
        QStringList hits;
        // Each call replaces the summary, so it describes the last search only and must be checked
        // before the next one.
        summary = SearchDocuments(
            entries, dataDir(), kKey, std::string_view(text.constData(), std::size_t(text.size())), options,
            [&](const SearchHit& hit) {
                // hit.entry is an index into entries, so the list must not change during a search.
                // Each further arg() fills the lowest mark left in the text, so captions and
                // documents in these tests must not contain marks such as "%1".
                hits << QStringLiteral("%1|%2|%3|%4|%5+%6")
                            .arg(QString::fromLatin1(entries[hit.entry].caption), hit.document)
                            .arg(hit.line)
                            .arg(QString::fromLatin1(hit.text.data(), qsizetype(hit.text.size())))
                            .arg(hit.offset)
                            .arg(hit.length);
            });
        return hits;
    }

    // Searched in this order, which is also the order of the hits.
    std::vector<SearchEntry> entries;
    // Mutable because search() is const and still has to store it.
    mutable SearchSummary summary;

private:
    QTemporaryDir dir_;
};

// A folder as the standard tests see it: a plain entry, a pattern entry of
// two documents, and an entry whose document is missing.
void FillStandard(SearchFolder& folder)
{
    folder.writeDocument(QStringLiteral("giro.vl"), "Konto 4711\r\nVPN-Zugang vpn.example\r\n");
    folder.writeDocument(QStringLiteral("karte1.vl"), "Karte eins\r\n");
    folder.writeDocument(QStringLiteral("karte2.vl"), "Karte zwei\r\n\r\nauch per vpn und VPN\r\n");
    // "karte*" stands for both karte files, and router.vl is never written. Three entries thus
    // lead to four documents, one of them missing.
    folder.entries = {{"Banken", "Girokonto", "giro.vl"},
                      {"Banken", "Karten", "karte*"},
                      {"Netz", "VPN-Router", "router.vl"}};
}

}  // namespace

class DocumentSearchTest : public QObject {
    Q_OBJECT

private slots:
    void captionsAndTextsAcrossPatternEntries();
    void entriesInTreeOrder();
    void caseFolding_data();
    void caseFolding();
    void matchesStayInTheirLine_data();
    void matchesStayInTheirLine();
    void skipsWhatCannotBeRead();
    void damagedDocumentsAreSearchedAsTheyDecrypt();
    void progressAndCancel();
};

void DocumentSearchTest::captionsAndTextsAcrossPatternEntries()
{
    SearchFolder folder;
    FillStandard(folder);
    QCOMPARE(folder.search("vpn"),
             QStringList({
                 "Girokonto|giro.vl|2|VPN-Zugang vpn.example|0+3",
                 "Karten|karte2.vl|3|auch per vpn und VPN|9+3",
                 "VPN-Router||0|VPN-Router|0+3",
             }));
    QCOMPARE(folder.summary.documents, std::size_t(3));
    QCOMPARE(folder.summary.skipped, std::size_t(1));  // router.vl is missing
    // Counts the caption's hit as well as the two in documents.
    QCOMPARE(folder.summary.hits, std::size_t(3));
    QVERIFY(!folder.summary.cancelled);

    QCOMPARE(folder.search("nirgends"), QStringList());
    // An empty search text finds nothing instead of matching everywhere.
    QCOMPARE(folder.search(""), QStringList());
    SearchOptions matchCase;
    matchCase.matchCase = true;
    // With case observed, the "vpn" at 9 no longer counts and the hit moves to 17.
    QCOMPARE(folder.search("VPN", matchCase),
             QStringList({
                 "Girokonto|giro.vl|2|VPN-Zugang vpn.example|0+3",
                 "Karten|karte2.vl|3|auch per vpn und VPN|17+3",
                 "VPN-Router||0|VPN-Router|0+3",
             }));
}

void DocumentSearchTest::entriesInTreeOrder()
{
    Catalogue catalogue;
    // The fields of an entry are caption, file, path and number. The search list keeps the first
    // two and adds the caption of the heading.
    catalogue.headings = {{"Banken", 'A', {{"Girokonto", "giro.vl", "", 0}, {"Karten", "karte*", "", 1}}},
                          {"Netz", 'B', {{"Mail", "mail.vl", "", 0}}}};
    const std::vector<SearchEntry> entries = SearchEntriesOf(catalogue);
    // Headings give no items of their own: 2 + 1 entries make 3, in the order of the catalogue.
    QCOMPARE(entries.size(), std::size_t(3));
    QCOMPARE(entries[1].heading, QByteArray("Banken"));
    QCOMPARE(entries[1].caption, QByteArray("Karten"));
    QCOMPARE(entries[1].file, QByteArray("karte*"));
    QCOMPARE(entries[2].heading, QByteArray("Netz"));
}

void DocumentSearchTest::caseFolding_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("matchCase");
    // Offset of the first match in bytes, or -1 for none.
    QTest::addColumn<int>("found");
    // Windows-1252: Ä C4 ä E4, Ö D6 ö F6, Ü DC ü FC, ß DF, × D7 ÷ F7, Š 8A š 9A, Ÿ 9F ÿ FF.
    QTest::newRow("ASCII") << QByteArray("KONTO") << QByteArray("Das konto") << false << 4;
    QTest::newRow("umlauts") << QByteArray("\xc4rger \xd6l \xdc") << QByteArray("x\xe4rger \xf6l \xfc")
                             << false << 1;
    QTest::newRow("umlauts the other way") << QByteArray("\xfc") << QByteArray("GR\xdc\x4e") << false << 2;
    // These pairs are not 0x20 apart like the other letters: 8A and 9A differ by 0x10, 9F and FF
    // by 0x60. Folding by one fixed distance would miss them.
    QTest::newRow("S and Y with caron and diaeresis")
        << QByteArray("\x8a\xff") << QByteArray("\x9a\x9f") << false << 0;
    // The literals are split because the E after \xdf is a hex digit and would be read as part of
    // the escape.
    QTest::newRow("sharp s stays") << QByteArray("STRA\xdf"
                                                 "E")
                                   << QByteArray("stra\xdf"
                                                 "e")
                                   << false << 0;
    // Folding maps one byte to one byte, so "ss" cannot match the single DF.
    QTest::newRow("no ss for sharp s") << QByteArray("strasse")
                                       << QByteArray("stra\xdf"
                                                     "e")
                                       << false << -1;
    QTest::newRow("accents count") << QByteArray("a") << QByteArray("\xe4\xc4") << false << -1;
    // D7 and F7 are 0x20 apart like the letters around them, so a fold over the whole range would
    // wrongly make them equal.
    QTest::newRow("times is no letter") << QByteArray("\xd7") << QByteArray("\xf7") << false << -1;
    QTest::newRow("matching case") << QByteArray("Konto") << QByteArray("konto Konto") << true << 6;
    QTest::newRow("matching case, umlaut") << QByteArray("\xc4") << QByteArray("\xe4") << true << -1;
    // The vector scan's edges: the first byte in the last possible place, and a
    // long run of near misses.
    QTest::newRow("at the end of a long text")
        << QByteArray("xyz") << QByteArray(40, 'a') + "XYZ" << false << 40;
    // Every start up to 30 matches two letters and then fails. B is at index 33, so the match
    // begins at 33 - 2 = 31.
    QTest::newRow("near misses") << QByteArray("aab") << QByteArray(33, 'A') + "B" << false << 31;
    // The lengths must be compared before they are subtracted: 2 - 3 in std::size_t wraps to a
    // huge number.
    QTest::newRow("pattern longer than the text") << QByteArray("abc") << QByteArray("ab") << false << -1;
}

void DocumentSearchTest::caseFolding()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, text);
    QFETCH(bool, matchCase);
    QFETCH(int, found);
    const SearchPattern search(std::string_view(pattern.constData(), std::size_t(pattern.size())), matchCase);
    const std::size_t at = search.find(std::string_view(text.constData(), std::size_t(text.size())));
    // npos is the largest std::size_t, so it is turned into -1 here and not by a cast.
    QCOMPARE(at == std::string_view::npos ? -1 : int(at), found);
}

void DocumentSearchTest::matchesStayInTheirLine_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QStringList>("hits");
    QTest::newRow("not across a line break")
        << QByteArray("ab\r\ncd\r\n") << QByteArray("bc") << QStringList();
    QTest::newRow("once per line, at the first match")
        << QByteArray("xx ab ab\r\nab\r\n") << QByteArray("ab")
        << QStringList({"E|d.vl|1|xx ab ab|3+2", "E|d.vl|2|ab|0+2"});
    QTest::newRow("after empty lines")
        << QByteArray("\r\n\r\n\nab\r\n") << QByteArray("AB") << QStringList({"E|d.vl|4|ab|0+2"});
    // Without the break the text would read "aaabab" and contain "bab"; neither line has it by
    // itself.
    QTest::newRow("a match across lines, then one inside the next")
        << QByteArray("aaab\nab") << QByteArray("bab") << QStringList();
    QTest::newRow("a match that starts at a line's end")
        << QByteArray("xa\nbab") << QByteArray("ab") << QStringList({"E|d.vl|2|bab|1+2"});
}

void DocumentSearchTest::matchesStayInTheirLine()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, pattern);
    QFETCH(QStringList, hits);
    SearchFolder folder;
    folder.writeDocument(QStringLiteral("d.vl"), plain);
    folder.entries = {{"H", "E", "d.vl"}};
    QCOMPARE(folder.search(pattern), hits);
}

void DocumentSearchTest::skipsWhatCannotBeRead()
{
    SearchFolder folder;
    folder.writeDocument(QStringLiteral("a1.vl"), "Treffer\r\n");
    // Holds the searched word too, so a hit would show up if the size limit were ignored.
    folder.writeDocument(QStringLiteral("a5.vl"), "Treffer\r\n" + QByteArray(200, 'x'));
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a search
    // that opened it that way would hang.
    QVERIFY(MakeSpecialFile(SpecialFile::Fifo, folder.path(QStringLiteral("a2.vl"))));
    QVERIFY(MakeSpecialFile(SpecialFile::Folder, folder.path(QStringLiteral("a3.vl"))));
    QVERIFY(MakeSpecialFile(SpecialFile::DanglingLink, folder.path(QStringLiteral("a4.vl"))));
    folder.writeDocument(QStringLiteral("b.vl"), "Treffer\r\n");
    // A pattern lists all of a1 to a5; the missing name is an entry of its own.
    folder.entries = {{"H", "Muster", "a*"}, {"H", "Fehlt", "fehlt.vl"}, {"H", "Danach", "b.vl"}};
    SearchOptions options;
    options.readLimit = 100;  // a5.vl is larger
    // The hit in b.vl shows that the search goes on after a document it could not read.
    QCOMPARE(folder.search("treffer", options),
             QStringList({
                 "Muster|a1.vl|1|Treffer|0+7",
                 "Danach|b.vl|1|Treffer|0+7",
             }));
    QCOMPARE(folder.summary.documents, std::size_t(2));
    QCOMPARE(folder.summary.skipped, std::size_t(5));  // FIFO, folder, dangling link, too large, missing
}

void DocumentSearchTest::damagedDocumentsAreSearchedAsTheyDecrypt()
{
    SearchFolder folder;
    // A plain line put into the file by hand garbles itself and at most the
    // next 16 bytes of the stream; what follows reads and is found again.
    const std::string stored =
        EncryptPlainText("erste Zeile\r\nzweite Zeile ist lang genug\r\nVPN hier\r\n", kKey);
    QByteArray damaged = QByteArray(stored.data(), qsizetype(stored.size()));
    damaged.replace(0, damaged.indexOf("\r\n"), "VPN im Klartext");
    WriteBytes(folder.path(QStringLiteral("kaputt.vl")), damaged);
    // Written under another key sequence: unreadable bytes, searched all the same.
    folder.writeDocument(QStringLiteral("fremd.vl"), "VPN\r\n", "ein anderer Schluessel");
    folder.entries = {{"H", "Kaputt", "kaputt.vl"}, {"H", "Fremd", "fremd.vl"}};
    QCOMPARE(folder.search("vpn"), QStringList({"Kaputt|kaputt.vl|3|VPN hier|0+3"}));
    // The document under the other key counts as searched, not as skipped, although it gives no
    // hit.
    QCOMPARE(folder.summary.documents, std::size_t(2));
    QCOMPARE(folder.summary.skipped, std::size_t(0));
}

void DocumentSearchTest::progressAndCancel()
{
    SearchFolder folder;
    FillStandard(folder);
    QList<QPair<std::size_t, std::size_t>> reported;
    std::atomic_bool cancel = false;
    SearchOptions options;
    // The search gets only a pointer, so the flag must live until search() has returned.
    options.cancel = &cancel;
    options.progress = [&](std::size_t done, std::size_t total) {
        reported.append({done, total});
        // Set from within the progress call, so the search has to look at the flag again before it
        // starts the next document.
        if (done == 2)
            cancel = true;
    };
    // giro.vl and karte1.vl are done; the search stops before karte2.vl.
    QCOMPARE(folder.search("vpn", options), QStringList({"Girokonto|giro.vl|2|VPN-Zugang vpn.example|0+3"}));
    // The total of 4 counts both karte files and the missing router.vl. No progress is reported
    // once the search was cancelled.
    QCOMPARE(reported, (QList<QPair<std::size_t, std::size_t>>{{1, 4}, {2, 4}}));
    QVERIFY(folder.summary.cancelled);
    // The hits found before the stop are kept, but the caption "VPN-Router" is not reached any
    // more.
    QCOMPARE(folder.summary.documents, std::size_t(2));
}

QTEST_GUILESS_MAIN(DocumentSearchTest)
#include "tst_document_search.moc"
