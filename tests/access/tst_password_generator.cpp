// The password generator: lengths, groups and alphabet over many draws, the
// spread of the characters and words, the entropy figures and the word list.

#include "access/password_generator.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <map>

using namespace zh;

namespace {

// Pearson's statistic of `counts` against the same expectation for each.
double ChiSquare(const std::map<QChar, int>& counts, double expected)
{
    // Counts of 12 and 8 against an expected 10 give 4/10 + 4/10 = 0.8. A character that was not
    // drawn has no entry here and adds nothing, so the caller must check that all are present.
    double sum = 0;
    for (const auto& [character, count] : counts)
        sum += (count - expected) * (count - expected) / expected;
    return sum;
}
double ChiSquare(const std::vector<int>& counts, double expected)
{
    // Here an empty bin is a real zero and adds the full expected value to the sum.
    double sum = 0;
    for (const int count : counts)
        sum += (count - expected) * (count - expected) / expected;
    return sum;
}

// The chi-square quantile by Wilson and Hilferty's approximation, at z
// standard deviations. z = ±5.5 leaves about 2·10^-8 in each tail, so that
// the dozen bounds of this test together fail a correct generator less than
// once in a million runs; a too even spread fails as well as a skewed one.
double ChiSquareBound(int degrees, double z)
{
    // With 9 degrees, as for the ten digits, d is 2/81. At z = 5.5 the bound is about 56.0, at z =
    // -5.5 about 0.012.
    const double d = 2.0 / (9.0 * degrees);
    return degrees * std::pow(1 - d + z * std::sqrt(d), 3);
}
constexpr double kTail = 5.5;

void VerifyUniform(const std::map<QChar, int>& counts, int alphabet, const char* what)
{
    // One less than the number of characters, since the counts must add up to the total.
    const int degrees = alphabet - 1;
    // Summed from the counts, as the number of characters a group gets varies from password to
    // password; only the length of the whole password is fixed.
    int total = 0;
    for (const auto& entry : counts)
        total += entry.second;
    std::map<QChar, int> all = counts;
    QCOMPARE(int(all.size()), alphabet);  // every character drawn at all
    // Must follow the check of the size above: without it, characters that are missing from the
    // map would lower the statistic instead of raising it.
    const double statistic = ChiSquare(all, double(total) / alphabet);
    QVERIFY2(statistic < ChiSquareBound(degrees, kTail) && statistic > ChiSquareBound(degrees, -kTail),
             qPrintable(QStringLiteral("%1: chi-square %2 with %3 degrees")
                            .arg(QLatin1String(what))
                            .arg(statistic)
                            .arg(degrees)));
}

}  // namespace

class PasswordGeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void groupsAndLengthHeld_data();
    void groupsAndLengthHeld();
    void charactersSpreadEvenly();
    void entropyCountsThePasswordsThereAre();
    void rulesRefused_data();
    void rulesRefused();
    void wordList();
    void passphrases();
};

void PasswordGeneratorTest::groupsAndLengthHeld_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("avoid");
    QTest::newRow("default") << 20 << true << true << true << true << false;
    // The tightest case: four characters for four groups, so one of each. Only about 1 in 15 of
    // all strings of this length qualifies, and a generator that ignored the groups would fail
    // within a few draws.
    QTest::newRow("shortest, all groups") << 4 << true << true << true << true << false;
    QTest::newRow("no look-alikes") << 12 << true << true << true << false << true;
    QTest::newRow("digits only, no look-alikes") << 8 << false << false << true << false << true;
    QTest::newRow("longest, special only") << 128 << false << false << false << true << false;
}

void PasswordGeneratorTest::groupsAndLengthHeld()
{
    QFETCH(int, length);
    QFETCH(bool, upper);
    QFETCH(bool, lower);
    QFETCH(bool, digits);
    QFETCH(bool, special);
    QFETCH(bool, avoid);
    // Positional: the order must stay that of the fields of PasswordRules, as five neighbouring
    // bools would be swapped without an error.
    const PasswordRules rules{length, upper, lower, digits, special, avoid};
    const std::pair<CharacterGroup, bool> groups[] = {{CharacterGroup::Upper, upper},
                                                      {CharacterGroup::Lower, lower},
                                                      {CharacterGroup::Digits, digits},
                                                      {CharacterGroup::Special, special}};
    // The union of the chosen groups. Testing against it also proves that no character of a group
    // left out appears, which is why the loop over the groups below can skip those.
    QByteArray alphabet;
    for (const auto& [group, chosen] : groups)
        if (chosen)
            alphabet += GroupCharacters(group, avoid);
    for (int draw = 0; draw < 2000; ++draw) {
        const QString password = GeneratePassword(rules);
        QCOMPARE(password.size(), length);
        for (const QChar c : password) {
            QVERIFY2(alphabet.contains(char(c.unicode())), qPrintable(password));
            if (avoid)
                QVERIFY2(!QStringLiteral("0O1lI").contains(c), qPrintable(password));
        }
        for (const auto& [group, chosen] : groups) {
            if (!chosen)
                continue;
            bool found = false;
            for (const QChar c : password)
                found = found || GroupCharacters(group, avoid).contains(char(c.unicode()));
            QVERIFY2(found, qPrintable(password));
        }
    }
    // The groups' characters: printable ASCII, no space; look-alikes only where allowed.
    QCOMPARE(GroupCharacters(CharacterGroup::Upper, true).size(), 24);
    // Of the look-alikes 0O1lI, upper case loses two (26 - 2 = 24), lower case one (25) and the
    // digits two (8).
    QCOMPARE(GroupCharacters(CharacterGroup::Lower, true).size(), 25);
    QCOMPARE(GroupCharacters(CharacterGroup::Digits, true).size(), 8);
    // The 94 printable ASCII characters without the space, less 52 letters and 10 digits.
    QCOMPARE(GroupCharacters(CharacterGroup::Special, false).size(), 32);
    for (const char c : GroupCharacters(CharacterGroup::Special, false))
        QVERIFY(c > ' ' && c < 127);
}

void PasswordGeneratorTest::charactersSpreadEvenly()
{
    // Every password that holds all chosen groups is equally likely, so within
    // each group every character is as likely as the others.
    const PasswordRules rules;  // length 20, all four groups
    // Indexed like groups below; the calls of VerifyUniform rely on the same order.
    std::map<QChar, int> perGroup[4];
    const CharacterGroup groups[] = {CharacterGroup::Upper, CharacterGroup::Lower, CharacterGroup::Digits,
                                     CharacterGroup::Special};
    // 20000 passwords of 20 give 400000 characters, on average about 4255 for each of the 94.
    for (int draw = 0; draw < 20000; ++draw) {
        const QString password = GeneratePassword(rules);
        for (qsizetype i = 0; i < password.size(); ++i) {
            for (int g = 0; g < 4; ++g) {
                if (GroupCharacters(groups[g], false).contains(char(password[i].unicode())))
                    ++perGroup[g][password[i]];
            }
        }
    }
    // Each group is tested on its own. The rule that every group must occur favours the small
    // ones: a digit turns up more often than a letter, so one test over all 94 characters would
    // fail a correct generator.
    VerifyUniform(perGroup[0], 26, "Großbuchstaben");
    VerifyUniform(perGroup[1], 26, "Kleinbuchstaben");
    VerifyUniform(perGroup[2], 10, "Ziffern");
    VerifyUniform(perGroup[3], 32, "Sonderzeichen");
}

void PasswordGeneratorTest::entropyCountsThePasswordsThereAre()
{
    // Upper case and digits, length 4: all 36^4 strings but those without upper
    // case (10^4) and those without digits (26^4).
    const PasswordRules small{4, true, false, true, false, false};
    // 1679616 - 10000 - 456976 = 1212640 passwords, about 20.2 bits. No string lacks both groups,
    // so nothing was subtracted twice.
    QCOMPARE(PasswordEntropyBits(small), std::log2(36.0 * 36 * 36 * 36 - 10000 - 456976));
    // One group: nothing to leave out.
    const PasswordRules digits{10, false, false, true, false, false};
    QCOMPARE(PasswordEntropyBits(digits), 10 * std::log2(10.0));
    // The default: 20 · log2 94 = 131.1 bits, less the incomplete ones.
    const double bits = PasswordEntropyBits(PasswordRules{});
    // Strings without a digit make up most of the loss: (84/94)^20 is about 11 percent. With the
    // other groups that costs some 0.17 bits, leaving about 130.9.
    QVERIFY2(bits > 130.8 && bits < 20 * std::log2(94.0), qPrintable(QString::number(bits)));
    // Without look-alikes: 89 characters.
    const double avoiding = PasswordEntropyBits(PasswordRules{20, true, true, true, true, true});
    QVERIFY(avoiding < 20 * std::log2(89.0) && avoiding > 20 * std::log2(89.0) - 0.5);
    // A passphrase: words · log2 of the words in the list.
    QCOMPARE(PassphraseEntropyBits(PassphraseRules{6, QStringLiteral("-")}),
             6 * std::log2(double(PassphraseWords().size())));
}

void PasswordGeneratorTest::rulesRefused_data()
{
    QTest::addColumn<int>("length");
    // Turns upper and lower case on or off together; digits and special characters stay off in
    // every row.
    QTest::addColumn<bool>("anyGroup");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("passwordRefused");
    QTest::addColumn<bool>("passphraseRefused");
    QTest::newRow("fine") << 20 << true << 6 << QStringLiteral(" ") << false << false;
    QTest::newRow("no group") << 20 << false << 6 << QStringLiteral("-") << true << false;
    QTest::newRow("too short, no words") << 3 << true << 0 << QStringLiteral("-") << true << true;
    // 129 is one past the longest length that groupsAndLengthHeld generates.
    QTest::newRow("too long, too many words") << 129 << true << 21 << QStringLiteral("-") << true << true;
    QTest::newRow("line break in separator") << 20 << true << 6 << QStringLiteral("\n") << false << true;
    QTest::newRow("separator outside Windows-1252")
        << 20 << true << 6 << QStringLiteral("\u263a") << false << true;
}

void PasswordGeneratorTest::rulesRefused()
{
    QFETCH(int, length);
    QFETCH(bool, anyGroup);
    QFETCH(int, words);
    QFETCH(QString, separator);
    QFETCH(bool, passwordRefused);
    QFETCH(bool, passphraseRefused);
    const PasswordRules rules{length, anyGroup, anyGroup, false, false, false};
    // Passwords and passphrases are judged separately, so a row can refuse one and accept the
    // other.
    QCOMPARE(PasswordRulesProblem(rules).has_value(), passwordRefused);
    QCOMPARE(PassphraseRulesProblem(PassphraseRules{words, separator}).has_value(), passphraseRefused);
    if (passwordRefused) {
        // Refused rules make the generator throw, but the entropy is still answered, with 0 bits.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, GeneratePassword(rules));
        QCOMPARE(PasswordEntropyBits(rules), 0.0);
    }
}

void PasswordGeneratorTest::wordList()
{
    const QStringList& words = PassphraseWords();
    QCOMPARE(words.size(), 7776);
    // The set drops duplicates, so equal sizes mean distinct words. A repeated word would be drawn
    // more often, and the entropy taken from the size of the list would be too high.
    QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), words.size());
    for (const QString& word : words) {
        QVERIFY2(word.size() >= 4 && word.size() <= 8, qPrintable(word));
        for (const QChar c : word)
            QVERIFY2(c >= u'a' && c <= u'z', qPrintable(word));
    }
}

void PasswordGeneratorTest::passphrases()
{
    const QStringList& list = PassphraseWords();
    // Maps a word back to its position. This needs distinct words, which wordList checks; a
    // repeated one would keep only its last position.
    QHash<QString, int> index;
    for (int i = 0; i < list.size(); ++i)
        index.insert(list[i], i);
    // Word numbers in 16 bins of 486: each bin as likely as the others.
    std::vector<int> bins(16, 0);
    // The words consist of a to z only, so this separator cannot occur inside one and the split
    // below gives back exactly the words drawn.
    const PassphraseRules rules{6, QStringLiteral(" + ")};
    // 5000 passphrases of 6 words are 30000 draws, fewer than 4 for each of the 7776 words. That
    // is too few to test single words, hence the bins with 1875 expected in each.
    for (int draw = 0; draw < 5000; ++draw) {
        const QStringList words = GeneratePassphrase(rules).split(QStringLiteral(" + "));
        QCOMPARE(words.size(), 6);
        for (const QString& word : words) {
            QVERIFY2(index.contains(word), qPrintable(word));
            // Position 4000 falls into bin 8, and the last one, 7775, into bin 15, so the index
            // stays within the 16 bins.
            ++bins[std::size_t(index.value(word) / 486)];
        }
    }
    const double statistic = ChiSquare(bins, 30000.0 / 16);
    // With 16 bins there are 15 degrees, and the statistic must lie between about 0.47 and 68.
    QVERIFY2(statistic < ChiSquareBound(15, kTail) && statistic > ChiSquareBound(15, -kTail),
             qPrintable(QString::number(statistic)));
}

QTEST_GUILESS_MAIN(PasswordGeneratorTest)
#include "tst_password_generator.moc"
