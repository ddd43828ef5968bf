/*
 * Loads Qt's German texts into a translator parented to the application, which keeps it alive
 * while in use.
 */
#include "platform/qt_translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace zh {

bool InstallQtGerman(QCoreApplication& application, const QString& folder)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_de"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        // Deleting it also removes it from its parent.
        delete translator;
        return false;
    }
    return true;
}

}  // namespace zh
