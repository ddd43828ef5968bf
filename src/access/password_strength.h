#pragma once
// How hard a new password is to guess: libzxcvbn's estimate (log2 of the
// guesses it expects), told in five words of our own. Its dictionaries are
// English; the passphrase word list and the program's own words are handed
// to it as a user dictionary, so German words count as words.
//
// What the estimate means depends on the key file:
// - plain: anyone who can read the file reads the passwords too (they are
//   only masked), so the figure says how long guessing at a login takes;
// - protected: a copy of the file can be attacked offline, but each guess
//   costs one Argon2id derivation (about half a second and 128 MiB); the
//   cost adds kArgon2ExtraBits. One derivation tests all three slots, so the
//   weakest of the three passwords opens every document.

#include "access/key_file.h"

#include <QString>

namespace zh {

// log2 of how many more guesses a fast hash allows than this Argon2id
// setting, on the same hardware: a graphics card tries a fast salted hash
// some 10^9 times a second, but with 128 MiB for each derivation only about
// 190 run side by side in 24 GiB, each taking some 0.08 s there, so about
// 2 500 a second: 10^9 / 2 500 = 400 000 = 2^18.6.
inline constexpr double kArgon2ExtraBits = 18.6;

// The limits of the five words, in bits of the estimate that counts.
inline constexpr double kStrengthLimits[] = {28, 50, 70, 100};
// Below this the password is called weak and a warning is shown.
inline constexpr double kWeakBelowBits = kStrengthLimits[1];

// libzxcvbn's estimate of the password, in bits.
double EstimatedPasswordBits(const QString& password);

// The bits that count for the format: the estimate, plus kArgon2ExtraBits for a protected file.
double EffectivePasswordBits(double estimatedBits, KeyFileFormat format);

// "sehr schwach", "schwach", "mittel", "stark" or "sehr stark".
QString StrengthWord(double bits);

// The bits that count for a new password of a key file of the format.
double PasswordStrengthBits(const QString& password, KeyFileFormat format);

// One line for a new password of `bits` (PasswordStrengthBits): "sehr schwach
// (2 Bit) – leicht zu erraten" for a weak one, "stark (74 Bit)" otherwise.
QString StrengthLine(double bits);

// What the figures mean for the format, one sentence.
QString StrengthNote(KeyFileFormat format);

}  // namespace zh
