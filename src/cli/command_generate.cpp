// zettelhort-cli generate: new passwords or passphrases, one a line.

#include "cli/cli_error.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/output.h"

#include "access/password_generator.h"
#include "access/password_strength.h"
#include "platform/secret_bytes.h"

#include <cmath>

namespace zh::cli {

namespace {

constexpr int kMaxCount = 1000;

// The number an option gave, or `fallback` when it was not given.
int NumberOption(const QString& typed, const char* option, int least, int most, int fallback)
{
    // An option given with empty text counts as not given: an empty --count yields one password.
    if (typed.isEmpty())
        return fallback;
    bool ok = false;
    const int value = typed.toInt(&ok);
    // Both limits are included: --count 1000 passes and 1001 does not. Text that is no number or
    // overflows an int leaves `ok` false.
    if (!ok || value < least || value > most)
        throw UsageError(FindCommand(u"generate"),
                         QStringLiteral("%1 braucht eine Zahl von %2 bis %3.")
                             .arg(QLatin1String(option))
                             .arg(least)
                             .arg(most));
    return value;
}

}  // namespace

int RunGenerate(const Arguments& arguments)
{
    // Decided by whether text was given, not by its value: "--words 0" selects passphrases and is
    // then refused by the range check.
    const bool byWords = !arguments.words.isEmpty();
    if (byWords && (!arguments.length.isEmpty() || arguments.noLookalikes))
        throw UsageError(FindCommand(u"generate"),
                         QStringLiteral("--words schließt --length und --no-lookalikes aus."));
    // The numbers are all checked before the loop, so a wrong one ends the command before any
    // password is written.
    const int count = NumberOption(arguments.count, "--count", 1, kMaxCount, 1);
    PasswordRules characters;
    PassphraseRules words;
    double bits = 0;
    if (byWords) {
        words.words = NumberOption(arguments.words, "--words", 1, kMaxPassphraseWords, words.words);
        bits = PassphraseEntropyBits(words);
    } else {
        characters.length = NumberOption(arguments.length, "--length", kMinPasswordLength, kMaxPasswordLength,
                                         characters.length);
        characters.avoidLookalikes = arguments.noLookalikes;
        bits = PasswordEntropyBits(characters);
    }
    // Passwords go to standard output and the entropy to standard error, so redirected output
    // holds just one password a line.
    for (int i = 0; i < count; ++i) {
        QString password = byWords ? GeneratePassphrase(words) : GeneratePassword(characters);
        QByteArray line = (password + u'\n').toUtf8();
        WriteOut(line);
        WipeSecret(line);
        WipeSecret(password);
    }
    // Rounded down so that the figure does not overstate: 77.9 bits are shown as 77. The strength
    // word is chosen from the unrounded value, and both describe one password, whatever the count.
    WriteErr(
        QStringLiteral("Entropie: %1 Bit – %2\n").arg(std::floor(bits), 0, 'f', 0).arg(StrengthWord(bits)));
    return ExitCode::Done;
}

}  // namespace zh::cli
