// Caption order: alphabetical for the locale, with regard to case, and a
// total order (only equal texts compare equal).

#include "platform/locale_compare.h"

#include <QtTest>

using namespace zh;

// Feeds CompareCaptions pairs of byte strings and checks only the sign of the result. order_data
// supplies the pairs with their expected sign, and order runs once per row, comparing the pair in
// both directions so that each row also fixes the mirrored order.
class LocaleCompareTest : public QObject {
    Q_OBJECT

private slots:
    void order_data();
    void order();
};

void LocaleCompareTest::order_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("sign");

    QTest::newRow("alphabet before code points") << QByteArray("apfel") << QByteArray("Birne") << -1;
    QTest::newRow("lower case first") << QByteArray("apfel") << QByteArray("Apfel") << -1;
    QTest::newRow("case counts") << QByteArray("Apfel") << QByteArray("apfel") << 1;
    QTest::newRow("umlaut among its letter") << QByteArray("\xC4pfel") << QByteArray("Birne") << -1;
    QTest::newRow("umlaut after its plain letter") << QByteArray("Apfel") << QByteArray("\xC4pfel") << -1;
    QTest::newRow("equal") << QByteArray("Banken") << QByteArray("Banken") << 0;
    QTest::newRow("empty first") << QByteArray("") << QByteArray("a") << -1;
    QTest::newRow("shorter first") << QByteArray("Bank") << QByteArray("Banken") << -1;
    // Neither byte has a character assigned in Windows-1252, so a collation may treat both as
    // nothing; the row still demands a fixed order between them.
    QTest::newRow("ignorable characters still order") << QByteArray("\x81") << QByteArray("\x8D") << -1;
}

void LocaleCompareTest::order()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, sign);

    // Reduces a result to -1, 0 or 1, since only its direction is fixed: 5 gives 1 - 0 = 1, and -3
    // gives 0 - 1 = -1.
    const auto signOf = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(signOf(CompareCaptions(QByteArrayView(a), QByteArrayView(b))), sign);
    QCOMPARE(signOf(CompareCaptions(QByteArrayView(b), QByteArrayView(a))), -sign);
}

QTEST_GUILESS_MAIN(LocaleCompareTest)
#include "tst_locale_compare.moc"
