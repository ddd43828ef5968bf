#pragma once
// Reading a whole file into memory, with the error the user is shown.

#include <QByteArray>
#include <QString>

namespace zh {

// The file's bytes. Throws FileError when the path is no file or cannot be
// opened or read to its end.
QByteArray ReadWholeFile(const QString& path);

}  // namespace zh
