#pragma once
// The plain text that import and write encrypt: a file, or for write the rest
// of standard input ("-"), read by one rule.

#include "crypto/document.h"

#include <QString>

namespace zh::cli {

// The name that stands for standard input as the source.
inline const QString kStandardInputSource = QStringLiteral("-");

// The document lines of `source`: UTF-8 text, or with `raw` Windows-1252
// bytes taken as they are (PlainTextLines). `fromStdin`: "-" reads standard
// input instead of a file of that name. Throws CliError or FileError.
DocumentText ReadPlainSource(const QString& source, bool raw, bool fromStdin);

}  // namespace zh::cli
