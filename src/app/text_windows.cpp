/*
 * Finds the windows by dynamic_cast, so any top-level widget not implementing ShowsDocumentText is
 * skipped.
 */
#include "app/text_windows.h"

#include <QApplication>
#include <QWidget>

namespace zh {

void ForgetDocumentTextInAllWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* shows = dynamic_cast<ShowsDocumentText*>(window))
            shows->forgetDocumentText();
    }
}

}  // namespace zh
