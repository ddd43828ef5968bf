#pragma once
// Writing to standard output and standard error as bytes, unchanged.

#include <QByteArray>
#include <QString>

namespace zh::cli {

// Throws CliError when standard output cannot take the bytes (a full disk,
// a closed pipe that does not end the program).
void WriteOut(QByteArrayView bytes);

// Text on standard error, UTF-8, as it is.
void WriteErr(const QString& text);

// A message on standard error, worded as the program's error boxes word it:
// "zettelhort-cli: <message>." and a line break.
void WriteMessage(const QString& message);

}  // namespace zh::cli
