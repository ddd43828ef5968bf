#pragma once
// Names of documents as the tabs show them: a tab's caption is the document's
// file name without its extension, and the file name is the caption + ".vl".

#include "platform/backups.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zh {

inline const QString kDocumentExtension = QStringLiteral(".vl");

// The part of the name from its last "." to its end, provided that no folder
// separator ("/", "\") or drive colon follows that dot; otherwise empty.
QString ExtensionOf(const QString& name);

// The characters before the first place where the extension occurs in the
// name (case-sensitive): bank.vl -> bank, a.vl.vl -> a, geheim -> "".
QString CaptionOf(const QString& name);

// Whether a name in the data folder is one of the program's own files, never
// a document: lock files (".zhlock", ".zhlock-*", ".zhlock.busy" and its kin
// ".zhlock.*"), temporary files of atomic
// writes (".zhtmp-*") and the backup folder. No tab and no listing shows them.
bool IsAuxiliaryFileName(const QString& name);

// Where a document is shown from: the data directory first, then the name
// itself as a path. Whatever is there counts, a folder too, so that the read
// names what lies there; nothing when neither exists.
std::optional<QString> FindDocumentFile(const QString& dataDir, const QString& name);

}  // namespace zh
