/*
 * Marks text leaving the memo as secret and restores keyboard selection in read-only mode, by
 * overriding two hooks that Qt calls itself.
 */
#include "app/secret_memo.h"

#include "app/clipboard_guard.h"

#include <QEvent>
#include <QMimeData>

namespace zh {

QMimeData* SecretMemo::createMimeDataFromSelection() const
{
    QMimeData* data = QPlainTextEdit::createMimeDataFromSelection();
    if (data)
        data->setData(QLatin1String(kPasswordManagerHintFormat), QByteArray(kPasswordManagerHintSecret));
    return data;
}

// setReadOnly sets its own flags before sending this event, so flags set earlier would be lost.
void SecretMemo::changeEvent(QEvent* event)
{
    // setReadOnly(true) leaves only mouse selection; the text stays unchangeable either way.
    if (event->type() == QEvent::ReadOnlyChange && isReadOnly())
        setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QPlainTextEdit::changeEvent(event);
}

}  // namespace zh
