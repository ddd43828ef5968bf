// The program entry: the application title, the main window and its start-up.

#include "app/early_answer.h"
#include "app/main_window.h"
#include "app/program_commands.h"
#include "platform/process_protection.h"
#include "platform/qt_translation.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[])
{
    zh::ProtectProcessMemory();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<QString> answer = zh::EarlyAnswer(arguments)) {
        std::fputs(answer->toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(zh::kApplicationTitle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zettelhort.png")));
    // The registered desktop entry's name, so the desktop matches the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.zettelhort.zettelhort"));
    zh::InstallQtGerman(application);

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
