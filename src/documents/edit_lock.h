#pragma once
// Editing locks: while a document is edited, a small file beside it names who
// edits it (user, machine, process, since when), so that a second author is
// told instead of editing the same text at the same time. The file holds
// nothing secret. Its name is ".zhlock-" and the document's name with every
// "." written as "%2E" (and "%" as "%25"), so it never holds ".vl" and no
// pattern of document names finds it.
//
// A lock counts as stale, and may be taken over without asking, when its
// process is provably gone (same machine, boot and process namespace:
// platform/process_identity.h), when it is of another machine and this
// program has itself seen it unrenewed for the stale time, or when it cannot
// be read (twice, a moment apart). The holder renews it (renew()) well
// within the stale time. A lock of the older kind, without the machine's
// keys, keeps the older rule: its process is gone on the same host name, or
// it is older than a day. A crash thus leaves at most a stale lock.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>

namespace zh {

struct EditLockHolder {
    QString user, host;  // empty for a lock that cannot be read
    qint64 pid = 0;
    QDateTime since;  // UTC, when editing began; invalid for a lock that cannot be read
    bool stale = false;
    bool renewing = false;  // a lock with the machine's keys, which its holder renews
    // How long this program has seen the lock unchanged, and whether it saw
    // it change (a renewal) before.
    std::chrono::milliseconds unrenewedFor{0};
    bool renewalSeen = false;
};

struct EditLockTiming {
    std::chrono::milliseconds staleAfter{5 * 60 * 1000};
    std::chrono::milliseconds renewEvery{60 * 1000};
};
EditLockTiming CurrentEditLockTiming();
// For tests.
void SetEditLockTimingForTesting(const EditLockTiming& timing);

// The lock file of a document: in the document's folder.
QString EditLockPath(const QString& documentPath);

// Who holds the document's lock, judged at `now`; nothing when there is no
// lock file. A lock file that cannot be read gives a stale holder without name.
std::optional<EditLockHolder> ReadEditLock(const QString& documentPath,
                                           const QDateTime& now = QDateTime::currentDateTimeUtc());

// A held editing lock; its file is removed when the object goes (or at
// release()), unless another has taken the lock over meanwhile.
class EditLock {
public:
    EditLock(EditLock&& other) noexcept;
    EditLock& operator=(EditLock&& other) noexcept;
    ~EditLock();
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    const QString& documentPath() const { return documentPath_; }
    // Whether the lock file still is the one this lock wrote (nobody took it over).
    bool stillHeld() const;
    // Removes the lock file now, when it is still this lock's.
    void release();
    // Rewrites the lock file (atomically, under the folder's short lock) with
    // the next renewal count, only while it still holds this lock's id;
    // returns false, and holds nothing any more, when another has taken it
    // over or it was removed. A write that fails leaves it held.
    bool renew();

private:
    friend std::variant<EditLock, EditLockHolder> AcquireEditLock(const QString&, bool, const QDateTime&);
    EditLock(QString documentPath, QByteArray content);

    QString documentPath_;
    QByteArray content_;  // what this lock wrote; empty once released
};

// Takes the document's lock: makes the lock file when there is none. A live
// lock of another is left as it is and its holder returned; a stale one, or
// any one with `takeOver`, is replaced. Runs under the folder's short lock,
// so two that try at once never both get it. Throws FileError when the lock
// file cannot be written.
std::variant<EditLock, EditLockHolder>
AcquireEditLock(const QString& documentPath, bool takeOver,
                const QDateTime& now = QDateTime::currentDateTimeUtc());

// Whether the holder of the lock file at `lockFilePath` (a lock file by any
// name, such as a sync engine's conflict copy of one) is provably gone: it
// names this machine and a process that has ended. Age alone proves nothing.
bool EditLockFileHolderGone(const QString& lockFilePath);

// Who edits since when, one wording for the window and the command line:
// "anna auf pc1 (Prozess 4711) seit 16.12.2026 10:44", or "unbekannt (Sperrdatei
// nicht lesbar)" for a lock that cannot be read.
QString EditLockHolderText(const EditLockHolder& holder);

// "Das Dokument <path> wird von <holder text> bearbeitet!": a writer's refusal.
QString EditLockedMessage(const QString& documentPath, const EditLockHolder& holder);

// The live lock of another on the document, or nothing: what a writer that
// does not edit (the command line) must respect before it writes.
std::optional<EditLockHolder> LiveEditLock(const QString& documentPath,
                                           const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace zh
