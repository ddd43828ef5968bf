// Secure random numbers: within their bounds and reaching both ends.

#include "platform/secure_random.h"

#include <QtTest>

#include <set>
#include <stdexcept>

using namespace zh;

// Draws from SecureRandomBytes and SecureRandomBelow and checks which values turn up, not how
// evenly they are spread. The samples are large enough that a missing value means wrong bounds and
// not bad luck.
class SecureRandomTest : public QObject {
    Q_OBJECT

private slots:
    void bytesStayInRangeAndReachBothEnds_data();
    void bytesStayInRangeAndReachBothEnds();
    void belowCoversEveryValue();
    void refusesEmptyRanges();
};

void SecureRandomTest::bytesStayInRangeAndReachBothEnds_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");

    QTest::newRow("all bytes") << 0 << 255;
    QTest::newRow("key sequence bytes") << 1 << 254;
    QTest::newRow("one value") << 7 << 7;
}

void SecureRandomTest::bytesStayInRangeAndReachBothEnds()
{
    QFETCH(int, low);
    QFETCH(int, high);

    // 51200 bytes give each of 256 equally likely values 200 expected hits, so the chance of
    // missing a given one is about e^-200.
    const QByteArray bytes =
        SecureRandomBytes(200 * 256, static_cast<unsigned char>(low), static_cast<unsigned char>(high));
    QCOMPARE(bytes.size(), 200 * 256);
    std::set<int> seen;
    // A plain char may be signed, and 255 would then enter the set as -1.
    for (char c : bytes)
        seen.insert(static_cast<unsigned char>(c));
    QCOMPARE(*seen.begin(), low);
    QCOMPARE(*seen.rbegin(), high);
    QCOMPARE(int(seen.size()), high - low + 1);
}

void SecureRandomTest::belowCoversEveryValue()
{
    std::set<std::uint32_t> seen;
    // A given value out of five stays away for 600 draws with a probability of 0.8^600, about
    // 1e-58.
    for (int i = 0; i < 600; ++i) {
        const std::uint32_t value = SecureRandomBelow(5);
        QVERIFY(value < 5);
        seen.insert(value);
    }
    QCOMPARE(seen.size(), std::size_t(5));
    QCOMPARE(SecureRandomBelow(1), 0u);
}

void SecureRandomTest::refusesEmptyRanges()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SecureRandomBelow(0));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SecureRandomBytes(4, 200, 100));
    // Asking for no bytes is valid, unlike a range whose low end lies above its high end.
    QCOMPARE(SecureRandomBytes(0), QByteArray());
}

QTEST_GUILESS_MAIN(SecureRandomTest)
#include "tst_secure_random.moc"
