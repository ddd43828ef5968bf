/*
 * Hands out documents in the order of their names. Unsealed ones are read and decrypted on the
 * caller's thread; sealed ones are opened a window at a time by threads that draw indexes from a
 * shared counter. Each thread writes only to the slots it drew, so the window itself needs no
 * lock.
 */
#include "documents/documents_ahead.h"

#include "crypto/document.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace zh {

namespace {

// A window holds at most this many documents.
constexpr std::size_t kWindowDocuments = 64;
// The calling thread is one of them, so at most three helpers start.
constexpr unsigned kMostThreads = 4;

DocumentAhead Opened(const QByteArray& stored, const DocumentKeys& keys, const QString& name)
{
    DocumentAhead document;
    try {
        document.text = ReadStoredDocument(stored, keys, name).text;
        document.state = DocumentAhead::State::Opened;
    } catch (const DamagedDocumentError&) {
        document.state = DocumentAhead::State::Damaged;
    }
    return document;
}

}  // namespace

DocumentsAhead::DocumentsAhead(std::vector<QString> names, const DocumentKeys& keys,
                               std::function<std::optional<QByteArray>(const QString&)> read)
    : names_(std::move(names))
    , keys_(keys)
    , read_(std::move(read))
{
}

DocumentAhead DocumentsAhead::take()
{
    // The index is not checked against names_: a caller may take only as many documents as it gave
    // names.
    const std::size_t index = next_++;
    if (!keys_.sealed()) {
        DocumentAhead document;
        if (const std::optional<QByteArray> stored = read_(names_[index])) {
            document.text = DecryptDocument(
                std::string_view(stored->constData(), std::size_t(stored->size())),
                std::string_view(keys_.keySequence.data(), std::size_t(keys_.keySequence.size())));
            document.state = DocumentAhead::State::Opened;
        }
        return document;
    }
    // The first take finds 0 >= 0 + 0 and opens a window. With 150 names, windows start at 0, 64
    // and 128, the last with 22 documents.
    if (index >= windowStart_ + window_.size()) {
        windowStart_ = index;
        openWindow();
    }
    return std::move(window_[index - windowStart_]);
}

void DocumentsAhead::openWindow()
{
    // Each thread reads a document and opens it: the files come from the
    // page cache or a share as fast side by side, and the checks overlap the reads.
    const std::size_t count = std::min(kWindowDocuments, names_.size() - windowStart_);
    // Slots start as Unread and stay so when read_ gives nothing.
    window_.assign(count, DocumentAhead{});
    std::atomic_size_t nextToOpen{0};
    std::mutex failed;
    std::exception_ptr failure;  // the first failure (no memory) of any thread, thrown here
    const auto work = [&] {
        try {
            for (std::size_t i = nextToOpen++; i < count; i = nextToOpen++) {
                if (const std::optional<QByteArray> stored = read_(names_[windowStart_ + i]))
                    window_[i] = Opened(*stored, keys_, names_[windowStart_ + i]);
            }
        } catch (...) {
            // An exception that left a helper's function would end the program, so it is kept for
            // the calling thread.
            const std::lock_guard lock(failed);
            if (!failure)
                failure = std::current_exception();
            // The other threads draw no further index and only finish the document they are at.
            nextToOpen = count;
        }
    };
    // hardware_concurrency may give 0, hence the lower bound of 1.
    const unsigned threads =
        std::min({std::max(1u, std::thread::hardware_concurrency()), kMostThreads, unsigned(count)});
    {
        // Leaving this block joins the helpers, so afterwards the window is complete and failure
        // can be read without the lock.
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace zh
