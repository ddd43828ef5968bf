/*
 * Rates a password in bits and puts the figure into German words for display. The text goes
 * through the zxcvbn estimate, a fixed surplus is added for a protected key file, and the sum is
 * turned into a word and a line. The later steps take plain numbers, so the password goes no
 * further than the estimate.
 */
#include "access/password_strength.h"

#include "access/password_generator.h"
#include "platform/secret_bytes.h"

#include <zxcvbn.h>

#include <QStringList>

#include <cmath>
#include <string>
#include <vector>

namespace zh {

namespace {

// Words of this program that a password might be built from.
const QStringList kOwnWords = {
    QStringLiteral("zettelhort"), QStringLiteral("zettel"),     QStringLiteral("hort"),
    QStringLiteral("passwort"),   QStringLiteral("kennwort"),   QStringLiteral("lesen"),
    QStringLiteral("autor"),      QStringLiteral("admin"),      QStringLiteral("administrator"),
    QStringLiteral("sicherung"),  QStringLiteral("schluessel"), QStringLiteral("geheim")};

// The user dictionary in libzxcvbn's form: null-terminated C strings,
// ended by a null pointer. Built once; the strings live as long as the program.
const std::vector<const char*>& UserDictionary()
{
    // These strings own the characters the pointer list below refers to, so they are built first
    // and must not change: growing the vector could move short strings and leave pointers
    // dangling.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        for (const QString& word : kOwnWords)
            all.push_back(word.toStdString());
        for (const QString& word : PassphraseWords())
            all.push_back(word.toStdString());
        return all;
    }();
    static const std::vector<const char*> pointers = [] {
        std::vector<const char*> all;
        for (const std::string& word : words)
            all.push_back(word.c_str());
        all.push_back(nullptr);
        return all;
    }();
    return pointers;
}

}  // namespace

double EstimatedPasswordBits(const QString& password)
{
    if (password.isEmpty())
        return 0;
    QByteArray utf8 = password.toUtf8();
    // The library takes the dictionary without const but only reads it.
    const double bits =
        ZxcvbnMatch(utf8.constData(), const_cast<const char**>(UserDictionary().data()), nullptr);
    // The UTF-8 copy holds the password in clear, so it is wiped as soon as the library has read
    // it.
    WipeSecret(utf8);
    return bits;
}

// An estimate of 40 bits stays 40 for a plain file and becomes 58.6 for a protected one, which
// lifts it from "schwach" to "mittel".
double EffectivePasswordBits(double estimatedBits, KeyFileFormat format)
{
    return format == KeyFileFormat::Protected ? estimatedBits + kArgon2ExtraBits : estimatedBits;
}

QString StrengthWord(double bits)
{
    static const char* const words[] = {"sehr schwach", "schwach", "mittel", "stark", "sehr stark"};
    int level = 0;
    // Counts the limits reached; a limit belongs to the upper word, so 50 reaches 28 and 50 and
    // gives level 2, "mittel". Another limit needs another word.
    for (const double limit : kStrengthLimits)
        level += bits >= limit ? 1 : 0;
    return QString::fromUtf8(words[level]);
}

double PasswordStrengthBits(const QString& password, KeyFileFormat format)
{
    return EffectivePasswordBits(EstimatedPasswordBits(password), format);
}

QString StrengthLine(double bits)
{
    // Rounded down, so 49.9 reads 49 beside its warning and not 50, where the warning stops.
    QString line = QStringLiteral("%1 (%2 Bit)").arg(StrengthWord(bits)).arg(std::floor(bits), 0, 'f', 0);
    if (bits < kWeakBelowBits)
        line += QStringLiteral(" – leicht zu erraten");
    return line;
}

QString StrengthNote(KeyFileFormat format)
{
    if (format == KeyFileFormat::Protected)
        return QStringLiteral("Geschützte Schlüsseldatei – das schwächste der drei Passwörter öffnet jedes "
                              "Dokument.");
    return QStringLiteral("Ungeschützte Schlüsseldatei – wer sie lesen kann, kennt die Passwörter; die "
                          "Stärke zählt nur bei der Anmeldung.");
}

}  // namespace zh
