#pragma once
// A writer's last step on a shared folder: the file it just replaced is read
// back (ReadBackFromFileSystem) and checked, so that a write that another
// client's write went over is reported as failed, never as saved.

#include <QByteArray>
#include <QString>

namespace zh {

// Throws FileError (NotSavedMessage) when the file at `path` does not hold
// exactly `written`, or cannot be read back.
void VerifyWrittenBytes(const QString& path, const QByteArray& written, qint64 readLimit);

// "Datei <path> wurde nicht gespeichert: <cause>"
QString NotSavedMessage(const QString& path, const QString& cause);

// The cause when the file holds something else than was written.
QString OtherContentText();

}  // namespace zh
