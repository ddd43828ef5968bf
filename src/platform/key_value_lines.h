#pragma once
// The "key=value" lines of the small lock files: one line each, values kept
// to one line. A reader skips keys it does not know, so newer writers may
// add keys after the ones older readers expect.

#include <QByteArray>
#include <QHash>
#include <QString>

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

}  // namespace zh
