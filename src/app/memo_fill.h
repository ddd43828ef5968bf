#pragma once
// Filling the memo with a document. The lines go into the memo's text
// document in pieces of a few hundred kilobytes, so that the whole text never
// exists a second time beside the document's own copy, and the document's
// bytes are given back as their piece is shown.

#include <QPlainTextEdit>

#include "crypto/document_text.h"

namespace zh {

// Replaces the memo's text by the document's lines, one memo line each, as
// MemoTextFromDocument joins them; leaves nothing to undo, the cursor at the
// start and the text unmodified. The document is used up: wiped and cleared.
void FillMemo(QPlainTextEdit& memo, DocumentText&& document);

}  // namespace zh
