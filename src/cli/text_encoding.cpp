/*
 * Decodes bytes strictly: one error reported by the decoder discards the whole text, not just the
 * bad bytes.
 */
#include "cli/text_encoding.h"

#include <QStringDecoder>

namespace zh::cli {

std::optional<QString> DecodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace zh::cli
