#pragma once
// The documents a search goes through, read in their order and opened ahead
// of it. A sealed document's signature check costs about 50 µs, more than
// decrypting a document of lines of 10 KiB, so sealed documents are read and
// opened a window at a time on several cores; documents of lines are read and
// opened one by one as they are taken, as before.

#include "crypto/document_text.h"
#include "documents/document_keys.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zh {

struct DocumentAhead {
    enum class State {
        Opened,   // text holds the plain text
        Unread,   // missing, no regular file, too large, or a failed read
        Damaged,  // sealed, and it does not check
    };
    State state = State::Unread;
    DocumentText text;
};

class DocumentsAhead {
public:
    // `read` gives a document's stored bytes by name, or nothing when it
    // cannot be read; for sealed documents it is called from several threads.
    DocumentsAhead(std::vector<QString> names, const DocumentKeys& keys,
                   std::function<std::optional<QByteArray>(const QString&)> read);

    // The next document, in the order of the names; once each.
    DocumentAhead take();

private:
    void openWindow();

    std::vector<QString> names_;
    DocumentKeys keys_;
    std::function<std::optional<QByteArray>(const QString&)> read_;
    std::size_t next_ = 0;         // the next name to take
    std::size_t windowStart_ = 0;  // the names opened ahead: [windowStart_, windowStart_ + window_.size())
    std::vector<DocumentAhead> window_;
};

}  // namespace zh
