#pragma once
// Catalogue files for the tests, stated as whole files with LF line ends
// (CrLf makes them what the INI layer writes), and a catalogue in one line.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "../platform/test_files.h"
#include "catalogue/catalogue.h"

namespace zh::test {

inline QByteArray CrLf(const QByteArray& linesWithLf)
{
    QByteArray out = linesWithLf;
    out.replace("\n", "\r\n");
    return out;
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
        headings << QString(QChar::fromLatin1(heading.section)) + ':' + QString::fromLatin1(heading.caption) +
                '{' + entries.join(',') + '}';
    }
    return headings.join(' ');
}

}  // namespace zh::test
