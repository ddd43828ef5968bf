#pragma once
// The editing lock of the document being edited: "Bearbeiten" takes it, and
// it goes when editing ends (a save, showing another document, a close,
// "Beenden"). A live lock of another user is named with the question whether
// to show the document only or to take the lock over; a stale one is taken
// without asking. Without the option `Sperren` nothing is locked.

#include "documents/edit_lock.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace zh {

class Dialogs;

class EditSession {
public:
    explicit EditSession(Dialogs& dialogs);

    void setLocking(bool on) { locking_ = on; }
    // Called with the status bar's note when the held lock turns out to be
    // taken over by another (or removed).
    void setLostHandler(std::function<void(const QString&)> lost) { lost_ = std::move(lost); }

    struct Start {
        bool editing = false;  // false: the document stays shown only
        QString note;          // for the status bar; empty when there is nothing to say
    };
    // Takes the lock of `documentPath` for an edit. Throws FileError when the
    // lock file cannot be written.
    Start begin(const QString& documentPath);
    // Gives the lock up, if one is held.
    void end();

    bool holdsLock() const { return lock_.has_value(); }

    // Renews the held lock now: the window's event loop does it every
    // renewEvery (so a hung window lets it go stale), and a save first does
    // it too, since the program may wake from a suspend or a hang. Tells the
    // lost handler when the lock was taken over.
    void renewNow();

private:
    Dialogs& dialogs_;
    bool locking_ = true;
    std::optional<EditLock> lock_;
    QTimer renewTimer_;
    std::function<void(const QString&)> lost_;
};

// The question on a document that another edits, and its answers in the
// order of their buttons.
QString LockedByAnotherQuestion(const QString& documentPath, const EditLockHolder& holder);
enum class LockedAnswer {
    TakeOver,
    ShowOnly
};
// The status bar's note when a stale lock was taken.
QString StaleLockTakenNote(const EditLockHolder& holder);
// The status bar's note when this window's lock was taken over.
QString LockTakenOverNote(const std::optional<EditLockHolder>& holder);

}  // namespace zh
