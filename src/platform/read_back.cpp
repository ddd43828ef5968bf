/*
 * Compares the bytes a writer meant to store with those now found at the path, and reports a
 * failed read or a difference as a file that was not saved.
 */
#include "platform/read_back.h"

#include "platform/file_error.h"
#include "platform/read_file.h"

#include <QDir>

namespace zh {

void VerifyWrittenBytes(const QString& path, const QByteArray& written, qint64 readLimit)
{
    QByteArray found;
    try {
        found = ReadBackFromFileSystem(path, readLimit);
    } catch (const FileError& error) {
        // The read's message becomes the cause within the new one, and its error number is kept.
        throw FileError(NotSavedMessage(path, error.text()), error.osError());
    }
    // Error number 0, as no system call failed.
    if (found != written)
        throw FileError(NotSavedMessage(path, OtherContentText()), 0);
}

QString NotSavedMessage(const QString& path, const QString& cause)
{
    return QStringLiteral("Datei %1 wurde nicht gespeichert: %2").arg(QDir::toNativeSeparators(path), cause);
}

QString OtherContentText()
{
    return QStringLiteral("beim Nachlesen steht dort etwas anderes (ein anderes Programm hat sie zur "
                          "selben Zeit geschrieben)");
}

}  // namespace zh
