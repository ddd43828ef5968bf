#pragma once
// The catalogue editor's write operations. Each one loads the catalogue,
// changes it and saves it once, atomically, all under the short lock of the
// catalogue's folder (platform/exclusive_lock.h), so that editors in several
// processes change the catalogue one after the other and none loses
// another's change: a failure leaves the file as it was and raises FileError
// (platform/file_error.h), also when the lock cannot be had. A caption or file name
// with a line break is a fault of the caller (the editor refuses it with its
// message first) and raises std::invalid_argument, which no user sees.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zh {

// Writes `caption` as Root of the first free section from "A" to "Z" (one
// whose Root is absent or "*") and returns its letter; an erased heading's
// gap is filled first. Returns nothing, and writes nothing, when all 26 are
// taken.
std::optional<char> AddHeading(const QString& cataloguePath, QByteArrayView caption);

// The number a new entry of `section` would get now: the first n with
// neither a key <n>b nor a key <n>d. Only a proposal to show: another editor
// may take it before the entry is saved, which AddEntryIfHeadingUnchanged allows for.
int NewEntryNumber(const QString& cataloguePath, char section);

// What the editor read of a heading (its caption) or an entry (caption and
// document) when it filled its fields.
struct RecordAsRead {
    QByteArray caption;
    QByteArray file;  // an entry's <n>d; unused for a heading
};

enum class CheckedChange {
    Done,
    RefusedEmptyCaption,
    ChangedMeanwhile,  // the heading or entry no longer holds what was read: nothing written
};

// The changes, each made only while the heading, or the entry at its section
// and number, still holds what the editor read: another editor may have
// changed it, or a deletion renumbered the entries. Checked under the lock,
// in the same load as the change. An empty caption is refused, since it would
// end the heading's entries and hide this entry and every later one.
//
// Saving an entry writes <n>d, then <n>b. Saving a heading writes the caption
// as "root", replacing its Root line in place. Deleting a heading erases its
// whole section, its entries included. Deleting entry `number` keeps the
// numbers without gaps: the heading's last entry L (the run of captions after
// `number` that are present and not "*") moves its <L>b and <L>d into the
// gap, and <L>b and <L>d are deleted; the <n>p keys stay where they are.
CheckedChange SaveEntryIfUnchanged(const QString& cataloguePath, char section, int number,
                                   const RecordAsRead& read, QByteArrayView caption, QByteArrayView file);
CheckedChange SaveHeadingIfUnchanged(const QString& cataloguePath, char section, const RecordAsRead& read,
                                     QByteArrayView caption);
CheckedChange DeleteHeadingIfUnchanged(const QString& cataloguePath, char section, const RecordAsRead& read);
CheckedChange DeleteEntryIfUnchanged(const QString& cataloguePath, char section, int number,
                                     const RecordAsRead& read);
// Adds a new entry under the first free number at the moment of saving (as
// NewEntryNumber counts), so that two editors adding at once get different
// numbers; only while the heading still holds what was read: a heading erased
// meanwhile would otherwise get an entry that no tree shows. Sets `number` to
// the new entry's number when it is Done.
CheckedChange AddEntryIfHeadingUnchanged(const QString& cataloguePath, char section,
                                         const RecordAsRead& heading, QByteArrayView caption,
                                         QByteArrayView file, int& number);

// The same test without a change, for what the editor checks before it makes
// a document for its fields or starts a new entry of a heading: the heading
// (no number) or the entry still holds what was read.
bool StillAsRead(const QString& cataloguePath, char section, std::optional<int> number,
                 const RecordAsRead& read);

// What the editor shows for the refusals above.
QString TooManyHeadingsMessage();
QString EmptyCaptionMessage();
QString ChangedMeanwhileMessage();

}  // namespace zh
