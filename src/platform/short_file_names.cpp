/*
 * Cuts an over-long name to a start that fits the byte budget and appends a mark and a hash of the
 * whole name, which tells names with the same start apart.
 */
#include "platform/short_file_names.h"

#include <QCryptographicHash>
#include <QFile>

namespace zh {

bool FitsFileNameLimit(const QString& fileName)
{
    return QFile::encodeName(fileName).size() <= kMostFileNameBytes;
}

QString NameHash(const QString& name)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).left(8).toHex());
}

QString ShortenedName(const QString& name, qsizetype mostBytes,
                      const std::function<QString(const QString&)>& encode)
{
    const qsizetype budget = mostBytes - kNameHashSuffixLength;
    QString start;
    qsizetype used = 0;
    for (qsizetype i = 0; i < name.size();) {
        // Whole characters only: a surrogate pair stays together.
        const qsizetype length = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString piece = encode(name.mid(i, length));
        const qsizetype bytes = QFile::encodeName(piece).size();
        // The budget counts stored bytes after encoding, so one "%" costs the three bytes of
        // "%25". Of 255 bytes 237 remain for the start, and the first piece beyond that ends it.
        if (used + bytes > budget)
            break;
        start += piece;
        used += bytes;
        i += length;
    }
    return start + kNameHashMark + NameHash(name);
}

}  // namespace zh
