#include "documents/documents_ahead.h"

#include "crypto/document.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace zh {

namespace {

// A window holds at most this many documents and, read, this many bytes.
constexpr std::size_t kWindowDocuments = 64;
constexpr qsizetype kWindowBytes = qsizetype(16) << 20;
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
    if (index >= windowStart_ + window_.size()) {
        windowStart_ = index;
        openWindow();
    }
    return std::move(window_[index - windowStart_]);
}

void DocumentsAhead::openWindow()
{
    // Read in order on this thread: the disk is read as before, one file after another.
    std::vector<std::optional<QByteArray>> stored;
    qsizetype bytes = 0;
    for (std::size_t i = windowStart_;
         i < names_.size() && stored.size() < kWindowDocuments && bytes < kWindowBytes; ++i) {
        stored.push_back(read_(names_[i]));
        bytes += stored.back() ? stored.back()->size() : 0;
    }
    window_.assign(stored.size(), DocumentAhead{});

    std::atomic_size_t nextToOpen{0};
    std::mutex failed;
    std::exception_ptr failure;  // the first failure (no memory) of any thread, thrown here
    const auto work = [&] {
        try {
            for (std::size_t i = nextToOpen++; i < stored.size(); i = nextToOpen++) {
                if (stored[i])
                    window_[i] = Opened(*stored[i], keys_, names_[windowStart_ + i]);
                stored[i].reset();
            }
        } catch (...) {
            const std::lock_guard lock(failed);
            if (!failure)
                failure = std::current_exception();
            nextToOpen = stored.size();
        }
    };
    const unsigned threads =
        std::min({std::max(1u, std::thread::hardware_concurrency()), kMostThreads, unsigned(stored.size())});
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace zh
