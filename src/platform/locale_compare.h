#pragma once
// The order of captions in the trees and of file names in a pattern's tab list:
// alphabetical for the user's locale, with regard to case (lower case before
// upper case where the letters are otherwise equal).

#include <QByteArrayView>
#include <QStringView>

namespace zh {

// Negative, zero or positive as a sorts before, with or after b. Texts that
// differ only in characters the locale ignores are ordered by their code
// points, so only equal texts compare as zero.
int CompareCaptions(QStringView a, QStringView b);

// The same for Windows-1252 bytes, as the catalogue stores them.
int CompareCaptions(QByteArrayView a, QByteArrayView b);

}  // namespace zh
