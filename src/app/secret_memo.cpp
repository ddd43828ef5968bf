#include "app/secret_memo.h"

#include "app/clipboard_guard.h"

#include <QMimeData>

namespace zh {

QMimeData* SecretMemo::createMimeDataFromSelection() const
{
    QMimeData* data = QPlainTextEdit::createMimeDataFromSelection();
    if (data)
        data->setData(QLatin1String(kPasswordManagerHintFormat), QByteArray(kPasswordManagerHintSecret));
    return data;
}

}  // namespace zh
