#pragma once
// The man page of zettelhort-cli in roff, made from the command table; the
// build writes it with the hidden option --man-page.

#include <QString>

namespace zh::cli {

// version: as the page's footer shows it.
QString ManPage(const QString& version);

}  // namespace zh::cli
