#pragma once
// What a reader saw of a document: whether it was there, its size, its
// modification time and a hash of its stored bytes. A writer compares the
// stamp it read with the file's current one before it replaces the file, so
// that a version written meanwhile by another program is never lost unasked.

#include "platform/read_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace zh {

struct DocumentStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::array<unsigned char, 20> sha1{};  // of the stored (encrypted) bytes
};

// The stamp of bytes read from a file whose status was `status` (from the
// same open file, see ReadWholeFile).
DocumentStamp StampOfBytes(QByteArrayView bytes, const FileStatus& status);

struct StampedBytes {
    QByteArray bytes;
    DocumentStamp stamp;
};
// Reads the document and stamps what was read. Throws FileReadError.
StampedBytes ReadStampedFile(const QString& path, qint64 limit = kDocumentReadLimit);

// The file's stamp now, read anew: exists=false when nothing is at the path;
// nothing when something is there that cannot be read (compare it as changed).
std::optional<DocumentStamp> CurrentStamp(const QString& path);

// Whether two stamps show the same content: both missing, or both present
// with the same size and hash. The time alone does not count: a file written
// again with the same bytes holds nothing that a save could lose.
bool SameStamp(const DocumentStamp& a, const DocumentStamp& b);

}  // namespace zh
