#pragma once
// What the file system says of a path without opening it.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zh {

// What the file system says is at a path, asked without following a link.
enum class PathPresence {
    Something,  // a file, folder or link, a dangling link too
    Nothing,    // "no such file"
    Unknown     // it may not be looked at (a folder without search permission, a file in the way)
};
PathPresence PresenceAt(const QString& path);

// Whether something, a dangling link too, is known to be at the path: a new
// file must not be made there.
inline bool PathTaken(const QString& path)
{
    return PresenceAt(path) == PathPresence::Something;
}

// Whether nothing is known to be at the path: a path that may not be looked
// at is never taken for free.
inline bool NothingAtPath(const QString& path)
{
    return PresenceAt(path) == PathPresence::Nothing;
}

// The modification time of what the path names, in nanoseconds since 1970
// (UTC), or nothing when it cannot be asked.
std::optional<qint64> ModificationTimeNs(const QString& path);

}  // namespace zh
