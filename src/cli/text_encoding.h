#pragma once
// Text from outside (typed passwords, imported files) is UTF-8; what the
// program stores is Windows-1252.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zh::cli {

// Nothing when the bytes are no valid UTF-8. A byte order mark at the start is dropped.
std::optional<QString> DecodeUtf8(QByteArrayView bytes);

}  // namespace zh::cli
