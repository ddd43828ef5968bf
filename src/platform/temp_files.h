#pragma once
// The temporary files that atomic writes make beside their targets. Their
// names are short, whatever the target's name, so that a temporary file fits
// wherever its target fits, and they record who writes them (a hash of the
// host name and the process id), so that one a killed writer left behind can
// be told from one that is still being written.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zh {

// Whether the process `pid` of this host has certainly ended (never known on Windows).
bool ProcessEnded(std::int64_t pid);

// A short hash of this machine's host name.
std::uint32_t ThisHost();

// ".zhtmp-<host>-<pid>-<random>": 8 and 12 hex digits around the decimal pid.
QByteArray TempFileName(std::uint32_t host, std::int64_t pid);
// The name for a temporary file of this process.
QByteArray NewTempFileName();

struct TempFileWriter {
    std::uint32_t host = 0;
    std::int64_t pid = 0;
};

// Who wrote the temporary file `name`, or nothing when it is no name of ours.
std::optional<TempFileWriter> WriterOfTempFile(QByteArrayView name);

// Removes the temporary files in `folder` whose writer is gone: written on
// this host by a process that no longer runs, or last changed more than a
// day ago. A file another running writer may still be writing is kept; a file
// that cannot be removed is left without a word.
void RemoveStaleTempFiles(const QString& folder);

}  // namespace zh
