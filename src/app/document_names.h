#pragma once
// Names of documents as the tabs show them: a tab's caption is the document's
// file name without its extension, and the file name is the caption + ".vl".

#include <QString>

namespace zh {

inline const QString kDocumentExtension = QStringLiteral(".vl");

// The part of the name from its last "." to its end, provided that no folder
// separator ("/", "\") or drive colon follows that dot; otherwise empty.
QString ExtensionOf(const QString& name);

// The characters before the first place where the extension occurs in the
// name (case-sensitive): bank.vl -> bank, a.vl.vl -> a, geheim -> "".
QString CaptionOf(const QString& name);

}  // namespace zh
