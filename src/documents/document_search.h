#pragma once
// Searching everything the catalogue lists: the entries' captions and the
// decrypted text of each entry's documents, listed as the window's tabs list
// them. The plain text of one document at a time lives in one wiped buffer
// while it is scanned; nothing is indexed, kept or written.

#include "platform/read_file.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

// One entry of the catalogue as the search sees it.
struct SearchEntry {
    QByteArray heading;  // the heading's caption
    QByteArray caption;  // the entry's caption
    QByteArray file;     // a document name, or a pattern with "*"
};

// A text to look for, in Windows-1252 bytes. Without regard to case, the
// letters that Windows-1252 holds in both cases are compared as one: A-Z,
// À-Þ (Ä Ö Ü included, but not ×), Š Œ Ž Ÿ. Nothing else is folded: ß stays
// ß, accents count (ä is not a), and no letter becomes two.
class SearchPattern {
public:
    SearchPattern(std::string_view text, bool matchCase);

    std::size_t size() const { return folded_.size(); }
    // Where the pattern first occurs in text at or after `from`; npos when
    // nowhere. An empty pattern occurs nowhere.
    std::size_t find(std::string_view text, std::size_t from = 0) const;

private:
    std::string folded_;
    const unsigned char* fold_;    // 256 bytes: each byte's folded form
    unsigned char first_, other_;  // the two bytes that fold to the first byte
};

// One line (or caption) that holds the text. `text` points into the plain
// text and is valid only during the call that reports the hit.
struct SearchHit {
    std::size_t entry = 0;   // index into the entries searched
    QString document;        // the document's file name; empty for a hit in the entry's caption
    std::size_t line = 0;    // 1-based; 0 for a hit in the entry's caption
    std::string_view text;   // the whole line, or the caption, in Windows-1252 bytes
    std::size_t offset = 0;  // where the first match in text begins
    std::size_t length = 0;
};

struct SearchOptions {
    bool matchCase = false;
    // A document larger than this is skipped unread.
    qint64 readLimit = kDocumentReadLimit;
    // Set from another thread to stop the search before the next document.
    const std::atomic_bool* cancel = nullptr;
    // Called with the documents done and the documents listed, after each document.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // The sealed format (documents/document_keys.h): each document is checked
    // and decrypted once; one that does not check is skipped and counted.
    bool sealed = false;
    QByteArrayView signingPublicKey;
};

struct SearchSummary {
    std::size_t documents = 0;  // documents searched
    std::size_t skipped = 0;    // missing, not a regular file, too large, or unreadable
    std::size_t hits = 0;
    bool cancelled = false;
};

// Searches each entry's caption, then the documents it lists (a pattern
// entry expanded in dataDir as its tabs are), in the order given; each line
// is reported once, at its first match. A document that cannot be read is
// skipped and counted; one that decrypts to unreadable bytes (a wrong key
// sequence, a damaged line) is searched as it decrypts.
SearchSummary SearchDocuments(const std::vector<SearchEntry>& entries, const QString& dataDir,
                              std::string_view keySequence, std::string_view text,
                              const SearchOptions& options,
                              const std::function<void(const SearchHit&)>& onHit);

// The note on documents the search skipped: "1 Dokument wurde übersprungen
// ..." or "<count> Dokumente wurden übersprungen ...".
QString SkippedDocumentsMessage(std::size_t count);

}  // namespace zh
