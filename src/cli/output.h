#pragma once
// Writing to standard output and standard error as bytes, unchanged.

#include <QByteArray>
#include <QString>

namespace zh::cli {

// Throws CliError when standard output cannot take the bytes (a full disk,
// a closed pipe that does not end the program).
void WriteOut(QByteArrayView bytes);

// A message line on standard error, UTF-8.
void WriteErr(const QString& text);

}  // namespace zh::cli
