#pragma once
// The memo: a plain text control whose every export of its text (the
// selection that X11 offers to other programs, a drag, a copy) carries the
// mark that keeps clipboard managers from storing it.

#include <QPlainTextEdit>

namespace zh {

class SecretMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    QMimeData* createMimeDataFromSelection() const override;
};

}  // namespace zh
