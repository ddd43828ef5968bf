#pragma once
// New passwords and passphrases, drawn with the operating system's secure
// random source (libsodium's randombytes_uniform, free of modulo bias).
// Every character is ASCII, so each fits Windows-1252 and a document line.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zh {

enum class CharacterGroup {
    Upper,
    Lower,
    Digits,
    Special
};

struct PasswordRules {
    int length = 20;
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool special = true;
    bool avoidLookalikes = false;  // leave out 0 O 1 l I
};

struct PassphraseRules {
    int words = 6;
    QString separator = QStringLiteral("-");
};

inline constexpr int kMinPasswordLength = 4;
inline constexpr int kMaxPasswordLength = 128;
inline constexpr int kMaxPassphraseWords = 20;

// The characters of one group under the rules (look-alikes left out when asked).
QByteArray GroupCharacters(CharacterGroup group, bool avoidLookalikes);

// Why a password cannot be made under the rules, or nothing: no group chosen,
// or a length outside kMinPasswordLength..kMaxPasswordLength (the least
// length leaves room for one character of each group).
std::optional<QString> PasswordRulesProblem(const PasswordRules& rules);
// The same for a passphrase: a word count outside 1..kMaxPassphraseWords, or
// a separator that a document line cannot carry.
std::optional<QString> PassphraseRulesProblem(const PassphraseRules& rules);

// A password of rules.length characters, uniform among all those that hold
// at least one character of each chosen group. The rules must pass
// PasswordRulesProblem (std::invalid_argument otherwise).
QString GeneratePassword(const PasswordRules& rules);
// rules.words words of the word list, each drawn uniformly, joined by the separator.
QString GeneratePassphrase(const PassphraseRules& rules);

// log2 of the number of passwords GeneratePassword can make under the rules.
double PasswordEntropyBits(const PasswordRules& rules);
// log2 of the number of passphrases: words · log2(word count).
double PassphraseEntropyBits(const PassphraseRules& rules);

// The German word list (access/data/wordlist_de.txt): each word once.
const QStringList& PassphraseWords();

}  // namespace zh
