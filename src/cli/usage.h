#pragma once
// The usage texts of zettelhort-cli (German), made from the command table.

#include <QString>

namespace zh::cli {

struct CommandRow;

// The overview for no command, otherwise the command's usage.
QString UsageText(const CommandRow* command);

}  // namespace zh::cli
