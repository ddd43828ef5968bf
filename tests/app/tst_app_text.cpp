// The widget-free text rules of the windows: document names and tab captions,
// the error box's full stop, and the memo text with its stand-ins; and the
// memo filled in pieces holding that same text.

#include "app/memo_fill.h"
#include "documents/document_names.h"
#include "documents/memo_text.h"
#include "ui/dialogs.h"

#include <QPlainTextEdit>
#include <QTest>

#include <random>

// Lets DocumentText be a column type for addColumn() and QFETCH. The macro specialises a Qt
// template, so it has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(zh::DocumentText)

using namespace zh;

class AppTextTest : public QObject {
    Q_OBJECT

private slots:
    void captions_data();
    void captions();
    void applicationErrorText_data();
    void applicationErrorText();
    void memoLineBreaks_data();
    void memoLineBreaks();
    void memoRefusesCharacter();
    void memoFilledInPieces_data();
    void memoFilledInPieces();
};

// The extension begins at the last dot, provided the dot is not in a folder part, and the caption
// is what precedes it, with the folder kept.
void AppTextTest::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << "bank.vl"
                           << ".vl"
                           << "bank";
    QTest::newRow("two dots") << "karte.alt.vl"
                              << ".vl"
                              << "karte.alt";
    // A repeated extension goes completely: a.vl.vl becomes a, not a.vl, whereas karte.alt.vl
    // above loses just its .vl.
    QTest::newRow("extension twice") << "a.vl.vl"
                                     << ".vl"
                                     << "a";
    QTest::newRow("folder part") << "sub\\giro.vl"
                                 << ".vl"
                                 << "sub\\giro";
    // The dot belongs to the folder, so there is no extension. Without one the caption is empty
    // rather than the whole name, as the row "none" also shows.
    QTest::newRow("dot in folder") << "sub.d/giro"
                                   << ""
                                   << "";
    QTest::newRow("none") << "geheim"
                          << ""
                          << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("only extension") << ".vl"
                                    << ".vl"
                                    << "";
}

void AppTextTest::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, caption);
    QCOMPARE(ExtensionOf(name), extension);
    QCOMPARE(CaptionOf(name), caption);
}

// A full stop is added when the last character sorts after '.', not when it is a letter. '-' (45)
// and '!' (33) lie below '.' (46) and stay as they are; '/' (47) and 'ß' lie above and get one.
// Empty text stays empty.
void AppTextTest::applicationErrorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Versuch hinter dem Dateiende zu lesen"
                            << "Versuch hinter dem Dateiende zu lesen.";
    QTest::newRow("full stop") << "Fertig."
                               << "Fertig.";
    QTest::newRow("exclamation mark") << "Halt!"
                                      << "Halt!";
    QTest::newRow("dash, sorts before") << "a -"
                                        << "a -";
    QTest::newRow("slash, sorts after") << "a/"
                                        << "a/.";
    QTest::newRow("umlaut") << "Größ"
                            << "Größ.";
    QTest::newRow("empty") << ""
                           << "";
}

void AppTextTest::applicationErrorText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ApplicationErrorText(text), shown);
}

// A break ends a line instead of separating two, and the flag tells whether the last line had one.
// So "a\n" is one line with the flag set, "a\nb" two lines without it, and "a\n\n" the lines "a"
// and "" with it. Empty text has no line at all, but "\n" has one empty line.
void AppTextTest::memoLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("endsWithLineBreak");
    QTest::newRow("empty") << "" << QStringList() << false;
    QTest::newRow("one break") << "\n" << QStringList{""} << true;
    QTest::newRow("final break") << "a\n" << QStringList{"a"} << true;
    QTest::newRow("no final break") << "a\nb" << QStringList{"a", "b"} << false;
    QTest::newRow("empty last line") << "a\n\n" << QStringList{"a", ""} << true;
    QTest::newRow("paragraph and line separators")
        << QStringLiteral("a\u2029b\u2028c") << QStringList{"a", "b", "c"} << false;
}

void AppTextTest::memoLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(bool, endsWithLineBreak);
    const auto result = DocumentFromMemoText(text);
    QVERIFY(std::holds_alternative<DocumentText>(result));
    const DocumentText& document = std::get<DocumentText>(result);
    QStringList got;
    for (const std::string_view line : document)
        got.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
    QCOMPARE(got, lines);
    QCOMPARE(document.endsWithLineBreak, endsWithLineBreak);
    // The way back writes each break as "\n", so the row with U+2029 and U+2028 would return as
    // "a\nb\nc" and cannot equal its input.
    if (!text.contains(QChar::ParagraphSeparator))
        QCOMPARE(MemoTextFromDocument(document), text);
}

void AppTextTest::memoRefusesCharacter()
{
    const auto result = DocumentFromMemoText(QStringLiteral("ok\nein \U0001F600 hier"));
    QVERIFY(std::holds_alternative<UnstorableCharacter>(result));
    const UnstorableCharacter& refused = std::get<UnstorableCharacter>(result);
    QCOMPARE(refused.character, QStringLiteral("\U0001F600"));
    QCOMPARE(refused.line, 2);
    QVERIFY(UnstorableCharacterMessage(refused).contains(QStringLiteral("(U+1F600) in Zeile 2")));
}

// The memo tests create a QPlainTextEdit, which needs the QApplication this macro sets up.
QTEST_MAIN(AppTextTest)
#include "tst_app_text.moc"

void AppTextTest::memoFilledInPieces_data()
{
    QTest::addColumn<DocumentText>("document");
    QTest::newRow("empty") << DocumentText();
    QTest::newRow("one empty line") << DocumentText({""}, true);
    QTest::newRow("no final break") << DocumentText({"a", "", "b"});
    // The length 5 is given because the text starts with a zero byte. The CR and LF lie inside a
    // line and must not split it: two lines and a final break make three blocks.
    QTest::newRow("stand-ins") << DocumentText({std::string_view("\0\r\n\x80\xe4", 5), "\r"}, true);
    // Many pieces: lines of every byte, empty ones, and one as long as a line may be.
    std::mt19937 rng(7);
    DocumentText large;
    for (int i = 0; i < 9000; ++i) {
        std::string line(i == 4000 ? kMaxMemoLineBytes : rng() % 90, '\0');
        for (char& c : line)
            c = char(rng());
        large.appendLine(line);
    }
    large.endsWithLineBreak = true;
    QTest::newRow("many pieces") << large;
}

void AppTextTest::memoFilledInPieces()
{
    QFETCH(DocumentText, document);
    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("vorher"));
    memo.appendPlainText(QStringLiteral("getippt"));  // something to undo
    memo.moveCursor(QTextCursor::End);
    // FillMemo() empties the document it is given, so it gets a copy and the original remains for
    // the comparison.
    DocumentText used = document;
    FillMemo(memo, std::move(used));
    QVERIFY(used.empty());
    // The raw text, as toPlainText() would turn a no-break space into a space.
    QCOMPARE(memo.document()->toRawText(),
             MemoTextFromDocument(document).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
    // A final break opens one more, empty block: {"a", "", "b"} without it gives 3, {""} with it
    // gives 2. An empty document still has one block, hence the minimum of 1.
    QCOMPARE(memo.document()->blockCount(),
             qMax(1, int(document.lineCount() + (document.endsWithLineBreak ? 1 : 0))));
    // The former text must not come back by undo, yet undo has to work for later typing.
    QVERIFY(!memo.document()->isUndoAvailable());
    QVERIFY(memo.document()->isUndoRedoEnabled());
    QVERIFY(!memo.document()->isModified());
    QCOMPARE(memo.textCursor().position(), 0);
}
