/*
 * Converts a stored digest to hexadecimal text and back, accepting upper-case digits on the way
 * in.
 */
#include "cli/stored_digest.h"

#include <QByteArray>

#include <algorithm>

namespace zh::cli {

QString DigestText(const StoredDigest& digest)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size())).toHex());
}

std::optional<StoredDigest> ParseDigest(const QString& text)
{
    const bool hex = std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f');
    });
    // fromHex skips characters that are no hex digits, so both checks must come first; 40 digits
    // then fill the 20 bytes exactly.
    if (!hex || text.size() != 2 * qsizetype(StoredDigest().size()))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    StoredDigest digest{};
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    return digest;
}

}  // namespace zh::cli
