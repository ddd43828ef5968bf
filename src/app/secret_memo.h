#pragma once
// The memo: a plain text control whose every export of its text (the
// selection that X11 offers to other programs, a drag, a copy) carries the
// mark that keeps clipboard managers from storing it. Read-only, it keeps a
// keyboard caret and selection, so a line can be chosen and copied by keys.

#include <QPlainTextEdit>

namespace zh {

class SecretMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    QMimeData* createMimeDataFromSelection() const override;

protected:
    void changeEvent(QEvent* event) override;
};

}  // namespace zh
