#pragma once
// Qt's own texts in German (standard buttons, file chooser, shortcut names such
// as "Strg+O"), whatever the system's language, so both programs read the same
// everywhere. The default locale stays the user's: the tree sorts by it.

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

namespace zh {

// Installs qtbase_de.qm from folder for application, which owns the translator.
// Without the file Qt stays English, silently. Returns whether it was installed.
bool InstallQtGerman(QCoreApplication& application,
                     const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

}  // namespace zh
