/*
 * Finds a text in the entries' captions and in the documents they list. SearchDocuments expands
 * all entries into one flat list of names for DocumentsAhead, then walks the entries again and
 * takes one document for each name; both walks must keep the same order, as a taken document does
 * not say which name it belongs to. ScanLines turns the pattern's matches into at most one hit for
 * each line. SearchPattern compares byte by byte through a fold table, so a match is as long as
 * the pattern.
 */
#include "documents/document_search.h"

#include "documents/document_keys.h"
#include "documents/document_names.h"
#include "documents/documents_ahead.h"
#include "documents/entry_documents.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "platform/file_search.h"

#include <array>
#include <bit>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zh {

namespace {

using FoldTable = std::array<unsigned char, 256>;

// Every byte first maps to itself, so one lookup serves both kinds of search; with matchCase the
// table changes nothing.
FoldTable MakeFoldTable(bool matchCase)
{
    FoldTable table;
    for (int b = 0; b < 256; ++b)
        table[std::size_t(b)] = static_cast<unsigned char>(b);
    if (matchCase)
        return table;
    for (int b = 'A'; b <= 'Z'; ++b)
        table[std::size_t(b)] = static_cast<unsigned char>(b + 0x20);
    for (int b = 0xC0; b <= 0xDE; ++b)  // À-Þ to à-þ; × (D7) has no lower case
        if (b != 0xD7)
            table[std::size_t(b)] = static_cast<unsigned char>(b + 0x20);
    // These four pairs do not lie 0x20 apart: 8A to 9A is 0x10, 9F to FF is 0x60.
    table[0x8A] = 0x9A;  // Š š
    table[0x8C] = 0x9C;  // Œ œ
    table[0x8E] = 0x9E;  // Ž ž
    table[0x9F] = 0xFF;  // Ÿ ÿ
    return table;
}

// SearchPattern keeps a bare pointer into one of these tables, so they must stay in place
// unchanged.
const FoldTable kFolded = MakeFoldTable(false);
const FoldTable kUnfolded = MakeFoldTable(true);

// The first index in [i, end) whose byte is a or b, or end; reads at most up
// to size.
std::size_t FindEither(const char* data, std::size_t i, std::size_t end, std::size_t size, unsigned char a,
                       unsigned char b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vb = _mm_set1_epi8(static_cast<char>(b));
    // The load is bounded by size, not by end: the last bytes of the text may be read, though no
    // match can start there. What is left, fewer than 16 bytes, goes to the plain loop below.
    for (; i + 16 <= size && i < end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // One bit for each byte, the lowest for data[i]: a mask of 0x28 has three trailing zeros,
        // so the first hit is at i + 3.
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        // A hit may lie past end, where the pattern no longer fits; it is cut to end, which means
        // none.
        if (mask != 0)
            return std::min(end, i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask))));
    }
#endif
    for (; i < end; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == a || c == b)
            return i;
    }
    return end;
}

// The documents an entry lists, by file name, as its tabs list them.
std::vector<QString> DocumentsOf(const QString& dataDir, const SearchEntry& entry, FolderEntries& folders)
{
    std::vector<QString> names;
    for (const QString& caption : EntryTabCaptions(dataDir, DecodeCp1252(entry.file), &folders))
        names.push_back(caption + kDocumentExtension);
    return names;
}

// The document's stored bytes; nothing when it cannot be read.
std::optional<QByteArray> ReadDocument(const QString& dataDir, const QString& name, qint64 limit)
{
    const std::optional<QString> path = FindDocumentFile(dataDir, name);
    if (!path)
        return std::nullopt;
    try {
        return ReadWholeFile(*path, limit);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// Reports each line of the text that holds the pattern once, at its first
// match, as found(line number, line, offset); returns how many. A match may
// not run on into the next line.
template <class Found>
std::size_t ScanLines(const DocumentText& plain, const SearchPattern& pattern, Found&& found)
{
    std::size_t count = 0;
    const std::string_view bytes = plain.bytes();
    for (std::size_t at = pattern.find(bytes); at != std::string_view::npos;) {
        const std::size_t index = plain.lineAt(at);
        const std::string_view line = plain.line(index);
        // The line is a view into the same buffer as bytes, so the difference of the pointers is
        // its offset there.
        const std::size_t start = std::size_t(line.data() - bytes.data());
        const std::size_t end = start + line.size();
        // In a line from 10 to 20, a match of 4 bytes at 17 would end at 21 and is dropped.
        // Nothing else in that line can fit either, since find gave the earliest match and any
        // later one ends further on.
        if (at + pattern.size() <= end) {
            found(index + 1, line, at - start);
            ++count;
        }
        at = pattern.find(bytes, end);
    }
    return count;
}

}  // namespace

SearchPattern::SearchPattern(std::string_view text, bool matchCase)
    : fold_((matchCase ? kUnfolded : kFolded).data())
{
    folded_.reserve(text.size());
    for (const char c : text)
        folded_.push_back(static_cast<char>(fold_[static_cast<unsigned char>(c)]));
    // Both stay equal when no second byte folds to the first, as with a digit or when case
    // matters; FindEither then looks for one byte twice.
    first_ = other_ = folded_.empty() ? 0 : static_cast<unsigned char>(folded_[0]);
    // At most two bytes fold to one: the letter and its capital.
    for (int b = 0; b < 256; ++b)
        if (b != first_ && fold_[b] == first_)
            other_ = static_cast<unsigned char>(b);
}

std::size_t SearchPattern::find(std::string_view text, std::size_t from) const
{
    const std::size_t m = folded_.size();
    if (m == 0 || text.size() < m)
        return std::string_view::npos;
    const char* const data = text.data();
    // A text of 10 bytes and a pattern of 3 give end = 8, so the last start tried is 7. The length
    // test above keeps this unsigned subtraction from wrapping.
    const std::size_t end = text.size() - m + 1;  // the starts that leave room for the pattern
    for (std::size_t i = from; i < end; ++i) {
        i = FindEither(data, i, end, text.size(), first_, other_);
        if (i >= end)
            break;
        // Byte 0 is settled already: FindEither stops only at bytes that fold to it.
        std::size_t k = 1;
        while (k < m &&
               fold_[static_cast<unsigned char>(data[i + k])] == static_cast<unsigned char>(folded_[k]))
            ++k;
        if (k == m)
            return i;
    }
    return std::string_view::npos;
}

QString SkippedDocumentsMessage(std::size_t count)
{
    if (count == 1)
        return QStringLiteral("1 Dokument wurde übersprungen, da es fehlt oder nicht gelesen werden kann");
    return QStringLiteral("%1 Dokumente wurden übersprungen, da sie fehlen oder nicht gelesen werden können")
        .arg(count);
}

SearchSummary SearchDocuments(const std::vector<SearchEntry>& entries, const QString& dataDir,
                              std::string_view keySequence, std::string_view text,
                              const SearchOptions& options,
                              const std::function<void(const SearchHit&)>& onHit)
{
    const SearchPattern pattern(text, options.matchCase);
    SearchSummary summary;
    if (pattern.size() == 0)
        return summary;

    // Every entry's documents first, so that the progress knows the total.
    std::vector<std::vector<QString>> documents;
    documents.reserve(entries.size());
    std::size_t total = 0;
    FolderEntries folders;  // the data folder is read once, not once for each pattern
    for (const SearchEntry& entry : entries) {
        documents.push_back(DocumentsOf(dataDir, entry, folders));
        // A document listed by two entries counts twice here, and is read and searched twice.
        total += documents.back().size();
    }

    std::vector<QString> names;
    names.reserve(total);
    for (const std::vector<QString>& entryDocuments : documents)
        names.insert(names.end(), entryDocuments.begin(), entryDocuments.end());
    const DocumentKeys keys{QByteArrayView(keySequence.data(), qsizetype(keySequence.size())),
                            options.sealed ? 2 : 1,
                            options.signingPublicKey,
                            {}};
    // When the documents are sealed, this reader runs on several threads at once, so it must not
    // touch anything that changes during the search, such as summary.
    DocumentsAhead ahead(std::move(names), keys,
                         [&](const QString& name) { return ReadDocument(dataDir, name, options.readLimit); });

    // Relaxed order is enough, as the flag carries no other data with it.
    const auto cancelled = [&] { return options.cancel && options.cancel->load(std::memory_order_relaxed); };
    std::size_t done = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::string_view caption(entries[e].caption.constData(),
                                       std::size_t(entries[e].caption.size()));
        if (const std::size_t at = pattern.find(caption); at != std::string_view::npos) {
            onHit(SearchHit{e, QString(), 0, caption, at, pattern.size()});
            ++summary.hits;
        }
        for (const QString& name : documents[e]) {
            // Asked before the take, which may have to open a whole window of sealed documents.
            // The summary returned keeps the counts reached so far.
            if (cancelled()) {
                summary.cancelled = true;
                return summary;
            }
            const DocumentAhead document = ahead.take();
            if (document.state == DocumentAhead::State::Opened) {
                ++summary.documents;
                summary.hits +=
                    ScanLines(document.text, pattern,
                              [&](std::size_t line, std::string_view lineText, std::size_t offset) {
                                  onHit(SearchHit{e, name, line, lineText, offset, pattern.size()});
                              });
            } else {
                ++summary.skipped;
            }
            // Skipped documents count as done too, so that done reaches total in a search that is
            // not cancelled.
            ++done;
            if (options.progress)
                options.progress(done, total);
        }
    }
    return summary;
}

}  // namespace zh
