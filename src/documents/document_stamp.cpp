/*
 * Stamps a document's stored bytes with their size and SHA-1 hash and the file's time, and
 * compares such stamps. CurrentStamp reads and hashes the whole file again through
 * ReadStampedFile, so its cost grows with the file.
 */
#include "documents/document_stamp.h"

#include "crypto/sha1.h"

namespace zh {

DocumentStamp StampOfBytes(QByteArrayView bytes, const FileStatus& status)
{
    DocumentStamp stamp;
    stamp.exists = true;
    // Taken from the bytes, not from status, so that size and hash describe the same content.
    stamp.size = std::uint64_t(bytes.size());
    stamp.mtimeNs = status.mtimeNs;
    TZH_sha1 sha1;
    sha1.Start();
    sha1.AddBytes(bytes.data(), std::size_t(bytes.size()));
    sha1.Finish(stamp.sha1.data());
    return stamp;
}

StampedBytes ReadStampedFile(const QString& path, qint64 limit)
{
    FileStatus status;
    StampedBytes read;
    read.bytes = ReadWholeFile(path, limit, status);
    read.stamp = StampOfBytes(read.bytes, status);
    return read;
}

std::optional<DocumentStamp> CurrentStamp(const QString& path)
{
    try {
        return ReadStampedFile(path).stamp;
    } catch (const FileReadError& error) {
        if (error.failure() == ReadFailure::Missing)
            return DocumentStamp{};
        return std::nullopt;
    }
}

bool SameStamp(const DocumentStamp& a, const DocumentStamp& b)
{
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.size == b.size && a.sha1 == b.sha1;
}

}  // namespace zh
