#pragma once
// What the first start finds that a new key sequence will not open.

#include <QString>

#include <optional>

namespace zh {

// The password dialog's note at the first start when the data folder already
// holds documents (*.vl) or the key file's Sicherung folder holds backups of
// a key file: a new key sequence opens none of them, and
// "zettelhort-cli restore" can put a key-file backup back. Nothing otherwise.
std::optional<QString> FirstStartFindingsNote(const QString& dataDir, const QString& keyFile);

}  // namespace zh
