#pragma once
// What the program puts on the clipboard is document text. It goes there
// marked as secret for clipboard managers (they keep no history of it), and
// is taken off again after a while and at the end of the program, but only
// while the clipboard still holds it: what another program put there since
// is left alone.

#include "platform/clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace zh {

// The format that tells clipboard managers to keep no copy, and its value.
inline constexpr char kPasswordManagerHintFormat[] = "x-kde-passwordManagerHint";
inline constexpr char kPasswordManagerHintSecret[] = "secret";

// The status bar's note that the clipboard was emptied at `when`.
QString ClipboardClearedMessage(const QDateTime& when);

class ClipboardGuard {
public:
    // keep 0: the clipboard keeps what was copied, also after the end.
    // `cleared` is told the note of a clearing after the time ran out.
    ClipboardGuard(Clock& clock, std::chrono::seconds keep, std::function<void(const QString&)> cleared);
    // The end of the program: takes our text off the clipboard.
    ~ClipboardGuard();
    ClipboardGuard(const ClipboardGuard&) = delete;
    ClipboardGuard& operator=(const ClipboardGuard&) = delete;

    void copy(const QString& text);
    // The lock: the mouse selection is emptied when it holds our text, and so
    // is the clipboard, unless copied text is kept (keep 0).
    void clearForLock();
    // True while the clipboard holds the text this guard put there last.
    bool holdsOurs() const;

private:
    // Empties the clipboard if it still holds our text; true when it did.
    bool clearIfOurs();
    void forget();

    Clock& clock_;
    std::chrono::seconds keep_;
    std::function<void(const QString&)> cleared_;
    std::unique_ptr<Alarm> alarm_;
    QString ours_;  // what we put there, to tell it from another program's text
};

}  // namespace zh
