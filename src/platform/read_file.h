#pragma once
// Reading a whole file into memory, checked at every step: only a regular
// file is read (a FIFO, device, folder or socket is refused without waiting
// on it), never more than a limit the caller gives, every read is checked
// (a failed read is an error, never the end of the file), and what was read
// must be exactly the size the file had when it was opened.
//
// The size and time are fetched anew from the file system before and after
// the read (statx with AT_STATX_FORCE_SYNC on the open file), never taken
// from a cache of attributes that a mount may keep: with a stale size the
// kernel would end the read early, and a replaced file would read as the
// first bytes of its new version. When they differ, the file is read again,
// a few times, before the read fails (ReadFailure::Incomplete).

#include "platform/file_error.h"

#include <QByteArray>
#include <QString>

namespace zh {

// The most each kind of file may hold before it is refused unread.
inline constexpr qint64 kKeyFileReadLimit = qint64(64) << 10;  // 64 KiB; a key file holds about 1 KiB at most
inline constexpr qint64 kSettingsReadLimit = qint64(1) << 20;  // 1 MiB
inline constexpr qint64 kCatalogueReadLimit = qint64(64) << 20;  // 64 MiB
inline constexpr qint64 kDocumentReadLimit = qint64(1) << 30;    // 1 GiB; documents and plain files to import

// Why a file could not be read.
enum class ReadFailure {
    Missing,     // nothing at the path, or a link to nothing (osError ENOENT)
    NotOpened,   // open failed for another reason (osError)
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // larger than the caller's limit
    ReadFailed,  // a read failed (osError)
    Incomplete,  // the file read shorter or longer than its size
};

// Its text names the file: "Datei <path> kann nicht geöffnet werden: <cause>"
// when the file could not be opened or is no regular file or too large,
// "Datei <path> kann nicht gelesen werden: <cause>" when reading it failed.
class FileReadError : public FileError {
public:
    FileReadError(const QString& text, int osError, ReadFailure failure)
        : FileError(text, osError)
        , failure_(failure)
    {
    }

    ReadFailure failure() const { return failure_; }

private:
    ReadFailure failure_;
};

// The file's bytes. Throws FileReadError.
QByteArray ReadWholeFile(const QString& path, qint64 limit);

// What the open file's status said when it was read.
struct FileStatus {
    qint64 size = 0;
    qint64 mtimeNs = 0;  // modification time, nanoseconds since 1970 (UTC)
};
// The same, and `status` of the very file that was read.
QByteArray ReadWholeFile(const QString& path, qint64 limit, FileStatus& status);

// Reads back what a writer has just put at `path`, as another client would
// see it: the path's attributes fetched anew (statx with AT_STATX_FORCE_SYNC,
// which makes the file system ask its server), a fresh open, and this
// machine's cached pages of the file dropped first (posix_fadvise
// DONTNEED), so that the bytes come from the file system and not from the
// memory that the write went through. Throws FileReadError.
QByteArray ReadBackFromFileSystem(const QString& path, qint64 limit);

// "64 KiB", "1 MiB", "1 GiB": a limit as the messages show it.
QString SizeLimitText(qint64 bytes);

}  // namespace zh
