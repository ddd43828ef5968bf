// The widget-free text rules of the windows: document names and tab captions,
// the error box's full stop, and the memo text with its stand-ins.

#include "documents/document_names.h"
#include "documents/memo_text.h"
#include "ui/dialogs.h"

#include <QTest>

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
};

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
    QTest::newRow("extension twice") << "a.vl.vl"
                                     << ".vl"
                                     << "a";
    QTest::newRow("folder part") << "sub\\giro.vl"
                                 << ".vl"
                                 << "sub\\giro";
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

QTEST_APPLESS_MAIN(AppTextTest)
#include "tst_app_text.moc"
