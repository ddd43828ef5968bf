#pragma once
// The rest of standard input, as write reads a document's text from it after
// the password lines, so that no plain text needs to lie on disk.

#include <QByteArray>

namespace zh::cli {

// Everything up to the end of standard input, read unbuffered (nothing of it
// stays in a library buffer; a buffer outgrown is wiped before it is freed).
// Throws CliError when a read fails or there is more than `limit` bytes.
QByteArray ReadStandardInput(qint64 limit);

}  // namespace zh::cli
