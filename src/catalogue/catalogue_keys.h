#pragma once
// The names of the catalogue's sections and keys, shared by its reader and
// the editor's write operations.
//
// Each heading is a section named by one character: the first "A", each
// further one the next character code. Its caption is `Root`; entry n has
// the keys "<n>b" (caption), "<n>d" (document) and "<n>p" (path).

#include <QByteArray>
#include <QByteArrayView>

namespace zh::catalogue {

inline constexpr QByteArrayView kConfigSection = "Config";
inline constexpr QByteArrayView kWidthKey = "Width";
inline constexpr int kDefaultWidth = 150;

inline constexpr QByteArrayView kRootKey = "Root";
// Saving a heading writes its caption in lower case, replacing `Root` in place.
inline constexpr QByteArrayView kSavedRootKey = "root";
// The `Root` default; a heading holding exactly this is no heading.
inline constexpr QByteArrayView kNoHeading = "*";

inline constexpr char kFirstSection = 'A';
// New headings take letters up to 'Z' only: the letters beyond it soon reach
// 'a'..'z', which name the sections 'A'..'Z' again (names ignore case).
inline constexpr char kLastNewSection = 'Z';
// Reading goes on past 'Z' for headings written there by hand, but stops
// before 'a', which would show the heading of 'A' a second time.
inline constexpr char kLastReadSection = '`';

inline constexpr char kCaptionKey = 'b';
inline constexpr char kDocumentKey = 'd';
inline constexpr char kPathKey = 'p';

inline QByteArray SectionName(char letter)
{
    return QByteArray(1, letter);
}

// "<n>" in decimal without leading zeros, then the kind letter: "12b".
inline QByteArray EntryKey(int number, char kind)
{
    return QByteArray::number(number).append(kind);
}

}  // namespace zh::catalogue
