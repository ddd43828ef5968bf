#pragma once
// The parser of zettelhort-cli's command line, driven by the command table.

#include "cli/arguments.h"

namespace zh::cli {

// arguments: without the program name. Throws UsageError.
Arguments ParseArguments(const QStringList& arguments);

}  // namespace zh::cli
