#include "ui/spoken_label.h"

#include <QLabel>

namespace zh {

void SetSpokenText(QLabel* label, const QString& text)
{
    label->setText(text);
    // Sends QAccessible::DescriptionChanged when the text differs.
    label->setAccessibleDescription(text);
}

}  // namespace zh
