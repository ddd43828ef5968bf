#pragma once
// What the file system says of a path without opening it.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zh {

// Whether nothing, not even a dangling link, is at the path. Only the file
// system's "no such file" counts as nothing: a path that may not be looked at
// (a folder without search permission) is never taken for free.
bool NothingAtPath(const QString& path);

// The modification time of what the path names, in nanoseconds since 1970
// (UTC), or nothing when it cannot be asked.
std::optional<qint64> ModificationTimeNs(const QString& path);

}  // namespace zh
