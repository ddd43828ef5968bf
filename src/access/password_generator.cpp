/*
 * Makes random passwords and passphrases and works out how many bits of chance they hold. The
 * password rules are first turned into a list of character groups, and checking, drawing and
 * counting work from that same list, so figure and draw agree. A password is drawn whole and
 * tested against the groups; a passphrase is a run of independent picks from a word list read on
 * first use and then shared. Both generators repeat the rules check and throw on a problem, so a
 * caller that wants the message asks the check first.
 */
#include "access/password_generator.h"

#include "platform/cp1252.h"
#include "platform/file_error.h"

#include <sodium.h>

#include <QFile>
#include <QSet>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace zh {

namespace {

constexpr std::array kAllGroups{CharacterGroup::Upper, CharacterGroup::Lower, CharacterGroup::Digits,
                                CharacterGroup::Special};
const QByteArray kLookalikes = "0O1lI";

// Gives a number from 0 to bound - 1, so a container's size goes in and an index into it comes
// out.
std::uint32_t Uniform(std::uint32_t bound)
{
    // sodium_init is idempotent and thread-safe; randombytes needs it once.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    return randombytes_uniform(bound);
}

bool Chosen(const PasswordRules& rules, CharacterGroup group)
{
    switch (group) {
    case CharacterGroup::Upper: return rules.upper;
    case CharacterGroup::Lower: return rules.lower;
    case CharacterGroup::Digits: return rules.digits;
    case CharacterGroup::Special: return rules.special;
    }
    // Reached only by a value outside the enumeration; without a default label the compiler can
    // warn when a new group has no case.
    return false;
}

std::vector<QByteArray> ChosenGroups(const PasswordRules& rules)
{
    std::vector<QByteArray> groups;
    for (const CharacterGroup group : kAllGroups) {
        if (Chosen(rules, group))
            groups.push_back(GroupCharacters(group, rules.avoidLookalikes));
    }
    return groups;
}

QStringList ReadWordList()
{
    QFile file(QStringLiteral(":/zh_words/wordlist_de.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("the word list resource is missing");
    QStringList words;
    QSet<QString> seen;
    // Each line: five dice digits, a space, the word.
    for (const QByteArray& line : file.readAll().split('\n')) {
        // In "11111 abc" the space is at 5 and the word starts at 6. Without a space indexOf gives
        // -1, so mid(0) takes the whole line, and the letter test below drops it if it holds
        // digits.
        const QByteArray word = line.mid(line.indexOf(' ') + 1).trimmed();
        bool letters = !word.isEmpty();
        for (const char c : word)
            letters = letters && c >= 'a' && c <= 'z';
        const QString text = QString::fromLatin1(word);
        // A word listed twice would be drawn twice as often and counted twice in the entropy,
        // hence the set beside the list.
        if (letters && !seen.contains(text)) {
            seen.insert(text);
            words.append(text);
        }
    }
    return words;
}

}  // namespace

QByteArray GroupCharacters(CharacterGroup group, bool avoidLookalikes)
{
    QByteArray characters;
    switch (group) {
    case CharacterGroup::Upper:
        for (char c = 'A'; c <= 'Z'; ++c)
            characters += c;
        break;
    case CharacterGroup::Lower:
        for (char c = 'a'; c <= 'z'; ++c)
            characters += c;
        break;
    case CharacterGroup::Digits: characters = "0123456789"; break;
    case CharacterGroup::Special:
        // Printable ASCII punctuation: typed on every keyboard, held by Windows-1252.
        characters = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
        break;
    }
    if (avoidLookalikes) {
        for (const char c : kLookalikes)
            characters.replace(QByteArray(1, c), QByteArray());
    }
    return characters;
}

std::optional<QString> PasswordRulesProblem(const PasswordRules& rules)
{
    const std::size_t groups = ChosenGroups(rules).size();
    if (groups == 0)
        return QStringLiteral("Bitte mindestens eine Zeichengruppe wählen.");
    if (rules.length < kMinPasswordLength || rules.length > kMaxPasswordLength)
        return QStringLiteral("Die Länge muss zwischen %1 und %2 liegen.")
            .arg(kMinPasswordLength)
            .arg(kMaxPasswordLength);
    return std::nullopt;
}

std::optional<QString> PassphraseRulesProblem(const PassphraseRules& rules)
{
    if (rules.words < 1 || rules.words > kMaxPassphraseWords)
        return QStringLiteral("Die Zahl der Wörter muss zwischen 1 und %1 liegen.").arg(kMaxPassphraseWords);
    const Cp1252Encoding encoded = EncodeCp1252(rules.separator);
    if (!encoded.ok())
        return Cp1252RefusalMessage(encoded.badCharacter, QStringLiteral("\"Trennzeichen\""));
    for (const char c : encoded.bytes) {
        if (c == '\r' || c == '\n' || c == '\0')
            return QStringLiteral("Das Trennzeichen darf keinen Zeilenumbruch enthalten.");
    }
    return std::nullopt;
}

QString GeneratePassword(const PasswordRules& rules)
{
    if (PasswordRulesProblem(rules))
        throw std::invalid_argument("GeneratePassword: rules out of range");
    const std::vector<QByteArray> groups = ChosenGroups(rules);
    QByteArray alphabet;
    for (const QByteArray& group : groups)
        alphabet += group;
    // Drawn whole and drawn again until every chosen group appears, so every
    // password that has them all is equally likely.
    QByteArray password(rules.length, Qt::Uninitialized);
    // Ends because the length is at least 4 and there are at most four groups, none of them empty.
    // With four full groups at length 4, 26·26·10·32·24 of the 94^4 strings pass, about 6.6 %, so
    // it takes some 15 rounds on average.
    for (;;) {
        for (char& c : password)
            c = alphabet[qsizetype(Uniform(std::uint32_t(alphabet.size())))];
        bool complete = true;
        for (const QByteArray& group : groups) {
            bool found = false;
            for (const char c : password)
                found = found || group.contains(c);
            complete = complete && found;
        }
        if (complete)
            break;
    }
    const QString text = QString::fromLatin1(password);
    // A plain memset on a buffer about to be destroyed may be dropped by the compiler;
    // sodium_memzero is not. The returned text is a separate copy.
    sodium_memzero(password.data(), std::size_t(password.size()));
    return text;
}

QString GeneratePassphrase(const PassphraseRules& rules)
{
    if (PassphraseRulesProblem(rules))
        throw std::invalid_argument("GeneratePassphrase: rules out of range");
    const QStringList& words = PassphraseWords();
    QStringList chosen;
    // The draws are independent and a word may come twice, which is what PassphraseEntropyBits
    // counts on.
    for (int i = 0; i < rules.words; ++i)
        chosen.append(words[qsizetype(Uniform(std::uint32_t(words.size())))]);
    return chosen.join(rules.separator);
}

double PasswordEntropyBits(const PasswordRules& rules)
{
    if (PasswordRulesProblem(rules))
        return 0;
    const std::vector<QByteArray> groups = ChosenGroups(rules);
    double total = 0;
    // The groups share no character, so their sizes simply add up, to 94 for the four full ones.
    for (const QByteArray& group : groups)
        total += double(group.size());
    // Inclusion and exclusion over the groups that could be missing: the share
    // of all total^length strings that hold every group.
    double share = 0;
    const unsigned subsets = 1u << groups.size();
    // Bit g of subset means that group g is missing. Small letters and digits at length 4 give 1 -
    // (10/36)^4 - (26/36)^4 + 0 = 0.722; the last term is the subset that leaves no characters.
    for (unsigned subset = 0; subset < subsets; ++subset) {
        double missing = 0;
        int count = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (subset & (1u << g)) {
                missing += double(groups[g].size());
                ++count;
            }
        }
        const double term = std::pow((total - missing) / total, rules.length);
        share += (count % 2 == 0) ? term : -term;
    }
    // This is log2(total^length · share). The example gives 4 · 5.17 - 0.47 = 20.21, the log2 of 1
    // 212 640 passwords.
    return rules.length * std::log2(total) + std::log2(share);
}

// The rules are not checked here, unlike in PasswordEntropyBits. A list of 4 096 words, say, would
// give 12 bits a word and 72 for six.
double PassphraseEntropyBits(const PassphraseRules& rules)
{
    return rules.words * std::log2(double(PassphraseWords().size()));
}

const QStringList& PassphraseWords()
{
    // The language synchronises this initialisation between threads, and if ReadWordList throws,
    // the next call tries again.
    static const QStringList words = ReadWordList();
    return words;
}

}  // namespace zh
