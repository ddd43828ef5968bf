/*
 * Owns the buffer behind a list of lines and overwrites its text before the memory is freed. The
 * state keeps wiped_ <= size_ <= capacity_: bytes before wiped_ are already overwritten, those up
 * to size_ are still text, and the rest is room for appending. Appends and reserve grow the buffer
 * through growBytes, while clear, move assignment and the destructor give it up through release.
 */
#include "crypto/document_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "crypto/secure_wipe.h"

namespace zh {

DocumentText::DocumentText(std::initializer_list<std::string_view> lines, bool endsWithLineBreak)
    : endsWithLineBreak(endsWithLineBreak)
{
    std::size_t bytes = 0;
    for (const std::string_view line : lines)
        bytes += line.size();
    reserve(lines.size(), bytes);
    for (const std::string_view line : lines)
        appendLine(line);
}

DocumentText::DocumentText(const DocumentText& other)
    : endsWithLineBreak(other.endsWithLineBreak)
    , ends_(other.ends_)
{
    // size_ is still 0 here, so this allocates for the whole text; an empty source leaves bytes_
    // null, hence the test before memcpy.
    growBytes(other.size_);
    if (other.size_ > 0)
        std::memcpy(bytes_.get(), other.bytes_.get(), other.size_);
    size_ = other.size_;
}

DocumentText::DocumentText(DocumentText&& other) noexcept
    : endsWithLineBreak(other.endsWithLineBreak)
    , bytes_(std::move(other.bytes_))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
    , wiped_(std::exchange(other.wiped_, 0))
    , ends_(std::move(other.ends_))
{
    // A moved-from vector may hold anything valid, and the line count has to match the size of 0.
    other.ends_.clear();
}

DocumentText& DocumentText::operator=(const DocumentText& other)
{
    if (this != &other)
        *this = DocumentText(other);
    return *this;
}

DocumentText& DocumentText::operator=(DocumentText&& other) noexcept
{
    if (this != &other) {
        // Must come first: assigning bytes_ would free the old buffer with its text still in it.
        release();
        endsWithLineBreak = other.endsWithLineBreak;
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        wiped_ = std::exchange(other.wiped_, 0);
        ends_ = std::move(other.ends_);
        other.ends_.clear();
    }
    return *this;
}

DocumentText::~DocumentText()
{
    release();
}

void DocumentText::reserve(std::size_t lines, std::size_t bytes)
{
    ends_.reserve(lines);
    if (bytes > size_)
        growBytes(bytes - size_);
}

void DocumentText::appendLine(std::string_view line)
{
    // The line must not view this text's own bytes, as growing frees them before the copy runs.
    appendLine(line.size(), [&](char* at) {
        if (!line.empty())
            std::memcpy(at, line.data(), line.size());
        return line.size();
    });
}

void DocumentText::clear()
{
    release();
    ends_ = {};
    endsWithLineBreak = false;
}

void DocumentText::growBytes(std::size_t more)
{
    if (capacity_ - size_ >= more)
        return;
    // Not initialised: pages that are reserved but never written cost no memory.
    const std::size_t capacity = std::max({size_ + more, capacity_ * 2, std::size_t(64)});
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0)
        std::memcpy(grown.get(), bytes_.get(), size_);
    SecureWipe(bytes_.get() + wiped_, size_ - wiped_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
    wiped_ = 0;
}

void DocumentText::wipeBytesBefore(std::size_t offset)
{
    offset = std::min(offset, size_);
    if (offset <= wiped_)
        return;
    SecureWipe(bytes_.get() + wiped_, offset - wiped_);
#if __has_include(<sys/mman.h>)
    // Whole pages only, and none that starts before the buffer: the heap
    // keeps its own records beside it.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(bytes_.get());
    // Starts at the page holding wiped_, which an earlier call may have had to keep. With
    // 4096-byte pages, a buffer at 40976 and offset 10000, the first call frees 45056 to 49152; a
    // second with offset 20000 goes on from 49152 to 57344.
    const std::uintptr_t from = std::max((start + page - 1) / page * page, (start + wiped_) / page * page);
    const std::uintptr_t to = (start + offset) / page * page;
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#endif
    wiped_ = offset;
}

void DocumentText::release()
{
    // Wiped bytes are not written again, which would take their pages back.
    SecureWipe(bytes_.get() + wiped_, size_ - wiped_);
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
    wiped_ = 0;
}

}  // namespace zh
