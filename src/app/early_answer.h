#pragma once
// --version and --help of the program, answered before the application object
// is made: no display, no login. Only a single argument that does not name an
// existing file asks for them; a document of that name is shown as usual.

#include <QString>
#include <QStringList>

#include <optional>

namespace zh {

// arguments: without the program name. The text to print, or nothing to start normally.
std::optional<QString> EarlyAnswer(const QStringList& arguments);

}  // namespace zh
