#pragma once
// Catalogue files for the tests: written from lines joined with CR LF, and
// read back as text, so a test can state a whole file exactly.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "catalogue/catalogue.h"

namespace zh::test {

inline QByteArray CrLf(const QByteArray& linesWithLf)
{
    QByteArray out = linesWithLf;
    out.replace("\n", "\r\n");
    return out;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A catalogue in one line: "A:Bank{0:Giro>giro.vl|C:\x,1:Karten>karte*} B:Mail{}".
inline QString Render(const Catalogue& catalogue)
{
    QStringList headings;
    for (const CatalogueHeading& heading : catalogue.headings) {
        QStringList entries;
        for (const CatalogueEntry& entry : heading.entries) {
            QString text = QString::number(entry.number) + ':' + QString::fromLatin1(entry.caption);
            if (!entry.file.isEmpty())
                text += '>' + QString::fromLatin1(entry.file);
            if (!entry.path.isEmpty())
                text += '|' + QString::fromLatin1(entry.path);
            entries << text;
        }
        headings << QString(QChar::fromLatin1(heading.section)) + ':' +
                        QString::fromLatin1(heading.caption) + '{' + entries.join(',') + '}';
    }
    return headings.join(' ');
}

}  // namespace zh::test
