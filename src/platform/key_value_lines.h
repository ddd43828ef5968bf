#pragma once
// The "key=value" lines of the small lock files: one line each, values kept
// to one line. A reader skips keys it does not know, so newer writers may
// add keys after the ones older readers expect.

#include "platform/read_file.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace zh {

inline QByteArray KeyValueLine(const char* key, const QString& value)
{
    QString single = value;
    single.remove(u'\n').remove(u'\r');
    return QByteArray(key) + '=' + single.toUtf8() + '\n';
}

inline QHash<QByteArray, QByteArray> ParseKeyValueLines(const QByteArray& content)
{
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray& line : content.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !values.contains(line.left(equals)))
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

// A lock file's bytes, or nothing when there is none. One that cannot be
// read gives what could be read of it: nothing.
inline std::optional<QByteArray> ReadLockFileBytes(const QString& path)
{
    try {
        return ReadWholeFile(path, 4096);
    } catch (const FileReadError& error) {
        if (error.failure() == ReadFailure::Missing)
            return std::nullopt;
        return QByteArray();
    }
}

// The random id of one holding ("lock=").
inline QByteArray LockIdOf(const QByteArray& content)
{
    return ParseKeyValueLines(content).value("lock");
}

}  // namespace zh
