#pragma once
// The help texts: the overview for no command, and one text per command.

#include "cli/arguments.h"

#include <QString>

namespace zh::cli {

QString UsageText(CliCommand command);

}  // namespace zh::cli
