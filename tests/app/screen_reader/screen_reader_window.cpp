// The main window for the screen-reader check: shown with the standard set,
// then, a step every second so that the listener sees each change, a lock, the
// login that unlocks it and a search; then it ends. The listener
// (screen_reader_listener.py) checks what AT-SPI received.

#include "app_fixture.h"

#include "app/search_panel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace zh;
using namespace zh::test;

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zettelhort-screen-reader"));
    AppFixture app;
    app.writeStandardSet();
    app.scriptLogin(kAdminPassword);
    TFmain& window = app.start();
    window.show();

    const QList<std::function<void()>> steps{
        [&] { window.btsperrenClick(); },  // "Gesperrt"
        [&] {
            app.scriptLogin(kAdminPassword);  // the mode before the lock again
            window.btsperrenClick();
        },
        [&] {
            window.btsuchenClick();
            auto* text = window.searchPanel()->findChild<QLineEdit*>(QStringLiteral("searchText"));
            text->setText(QStringLiteral("Karte"));
            QTest::keyClick(text, Qt::Key_Return);
        },
        [&] { QApplication::quit(); },
    };
    int next = 0;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (next < steps.size())
            steps[next++]();
    });
    // The first step waits until the listener has found the window.
    QTimer::singleShot(3000, [&] { step.start(1000); });
    return QApplication::exec();
}
