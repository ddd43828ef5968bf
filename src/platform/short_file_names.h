#pragma once
// Names of files made after another file's name (a backup, an editing lock)
// keep that name as it is wherever the result fits the file system's limit
// for one name. Only a name that would not fit is shortened, so that it can
// never collide with another: the start of the name, as much as fits, and a
// hash of the whole name.

#include <QString>

#include <functional>

namespace zh {

// The longest name one folder entry may have, in bytes of the name as stored.
inline constexpr qsizetype kMostFileNameBytes = 255;

// Whether `fileName` fits that limit.
bool FitsFileNameLimit(const QString& fileName);

// "<start>%~<16 hex digits>" of at most `mostBytes` bytes: <start> is
// `encode` of the longest start of `name` that fits, the digits a hash of
// the whole name. `encode` must write every "%" as "%25": then no encoded
// name that fits holds "%~", and a shortened name is never another's.
QString ShortenedName(const QString& name, qsizetype mostBytes,
                      const std::function<QString(const QString&)>& encode);

// The 16 hex digits that ShortenedName ends with.
QString NameHash(const QString& name);
// The length of "%~" and those digits.
inline constexpr qsizetype kNameHashSuffixLength = 18;
inline const QString kNameHashMark = QStringLiteral("%~");

}  // namespace zh
