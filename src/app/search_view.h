#pragma once
// What the search window needs of the window it searches for: the session
// gives it the entries and the key, and this shows what it found.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace zh {

class Dialogs;

// A found line's place: the entry by its place in the catalogue as read when
// the search began (and what it was then, to tell that it is still there),
// and the line in the entry's document; no document for a match in the caption.
struct FoundPlace {
    int heading = 0;
    int entry = 0;
    QByteArray headingCaption, entryCaption, file;
    QString document;
    std::size_t line = 0;
    std::size_t offset = 0, length = 0;  // the match in the whole line
};

class SearchView {
public:
    virtual Dialogs& dialogs() const = 0;
    // Shows the found line as a click in the tree and a choice of the tab
    // would, with the match selected; unsaved changes are offered for saving
    // first. The note for the search window when the entry is gone.
    virtual std::optional<QString> showFoundLine(const FoundPlace& found) = 0;

protected:
    ~SearchView() = default;
};

}  // namespace zh
