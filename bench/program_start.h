#pragma once
// Starting the main window on a prepared program folder, logged in through
// the scripted login dialog, for the benchmarks that measure the program.

#include "access/security_dialog.h"
#include "app/main_window.h"
#include "app/scripted_dialogs.h"

#include <QByteArray>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <memory>
#include <stdexcept>

namespace zh::bench {

inline std::unique_ptr<TFmain> StartLoggedIn(ScriptedDialogs& dialogs, const QString& programPath,
                                             const QByteArray& password)
{
    dialogs.modalAnswers.push_back([password](QDialog& dialog) {
        auto& login = static_cast<TFSecurity&>(dialog);
        login.pwAutor->setText(QString::fromLatin1(password));
        login.Button1->click();
        return login.result();
    });
    StartOptions options;
    options.programPath = programPath;
    auto window = std::make_unique<TFmain>(dialogs, options);
    if (!window->FormCreate())
        throw std::runtime_error("start-up failed");
    return window;
}

}  // namespace zh::bench
