#pragma once
// Writing a file so that a failure at any step leaves the old file whole:
// the bytes go to a temporary file in the same folder (platform/temp_files.h),
// which is renamed over the target only when complete. No temporary file is
// left behind on failure. Every failure is a FileError whose text reads
// "Datei <path> kann nicht erstellt werden: <cause>".

#include <QByteArray>
#include <QString>

#include <functional>

namespace zh {

enum class FileAccess {
    Default,    // the permissions of the file being replaced, or the usual ones for a new file
    OwnerOnly,  // readable and writable by the owner only, set before any byte is written
};

// Replaces the file at `path`, or makes it. A chain of links is followed to
// its end, and the file there is replaced, the links kept. A file the user
// may not write (read-only, another's) is refused and left untouched, even
// where the folder would allow replacing it. `beforeRename` runs when the
// temporary file is complete, right before the rename; it may throw to stop
// the write (a writer's last check that its lock still holds).
void WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         FileAccess access = FileAccess::Default,
                         const std::function<void()>& beforeRename = {});

// Makes a new file at `path` and never replaces anything: when the name is
// taken (a dangling link included), also by a file made while this one was
// being written, throws FileExistsError (osError EEXIST) and writes nothing.
void CreateFileAtomically(const QString& path, const QByteArray& bytes,
                          FileAccess access = FileAccess::Default);

}  // namespace zh
