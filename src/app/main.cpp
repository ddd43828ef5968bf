// The program entry: the application title, the main window and its start-up.

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/program_commands.h"
#include "platform/process_protection.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char* argv[]) {
    zh::ProtectProcessMemory();
    QApplication application(argc, argv);
    QApplication::setApplicationName(zh::kApplicationTitle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zettelhort.png")));

    zh::StartOptions options;
    options.programPath = QCoreApplication::applicationFilePath();
    options.arguments = QCoreApplication::arguments().mid(1);

    zh::QtDialogs dialogs;
    zh::TFmain window(dialogs, std::move(options), zh::ProgramCommands());
    if (!window.FormCreate() || dialogs.ended())
        return 0;
    // The full screen also where no window manager maximizes the window.
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    // The login dialog had the focus; hand it to the window it opened.
    window.activateWindow();
    return QApplication::exec();
}
