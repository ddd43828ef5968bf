#pragma once
// Replacing a file so that a failure at any step leaves the old file whole:
// the bytes go to a temporary file in the same folder, which is renamed over
// the target only when complete. No temporary file is left behind on failure.

#include <QByteArray>
#include <QString>

namespace zh {

enum class FileAccess {
    Default,    // the permissions of the file being replaced, or the usual ones for a new file
    OwnerOnly,  // readable and writable by the owner only, set before any byte is written
};

// Throws FileError with a German text naming the file and the cause.
void WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         FileAccess access = FileAccess::Default);

}  // namespace zh
