#pragma once
// Saving a shown document without ever writing silently over a version that
// another program or another user wrote since it was shown: the save
// replaces the file only while it is still what the window read, and asks
// otherwise whether to overwrite that other version, to save the typed text
// as a new document, or to go back to editing.

#include "documents/document_stamp.h"
#include "platform/backups.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace zh {

class Dialogs;

struct CheckedSave {
    enum class Outcome {
        Saved,           // written over `path`; `written` stamps it
        SavedElsewhere,  // written as the new document `newPath`; `path` is left as it was
        Cancelled,       // nothing written: back to editing
    };
    Outcome outcome = Outcome::Cancelled;
    DocumentStamp written;
    QString newPath;
};

// The bytes that store the text being saved as the document at `path` (a
// sealed document names the file it is saved as). Throws FileError.
using DocumentBytesFor = std::function<QByteArray(const QString& path)>;

// Writes the text's bytes over `path` when the file still is what `shown`
// stamps, else asks (ChangedOnDiskQuestion) until it is written or the user
// cancels. Throws FileError when a file cannot be written.
CheckedSave SaveShownDocument(Dialogs& dialogs, const QString& path, const DocumentStamp& shown,
                              const DocumentBytesFor& bytesFor, const BackupPolicy& backups);

// Asks for a name until a new document holds the text's bytes; nothing on
// Cancel. The document goes beside `path`, the one it was meant to replace,
// and never over an existing file.
std::optional<QString> SaveUnderNewName(Dialogs& dialogs, const QString& path,
                                        const DocumentBytesFor& bytesFor);

// The question and its three answers, in the order of their buttons.
QString ChangedOnDiskQuestion(const QString& path);
enum class ChangedOnDiskAnswer {
    SaveUnderNewName,
    Overwrite,
    Cancel
};

// The status bar's note after the text went into a new document.
QString SavedUnderNewNameNote(const QString& newPath);

}  // namespace zh
