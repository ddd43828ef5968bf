#pragma once
// How tests reach the main window: its controls by their objectName, and
// the few fields of the run's state that a test sets to provoke a fault.

#include "app/main_window.h"

#include <QAction>
#include <QGroupBox>
#include <QLatin1String>
#include <QMenu>
#include <QObject>
#include <QToolBar>

namespace zh {

struct MainWindowTestAccess {
    static void setCurrentFile(TFmain& window, const QString& file) { window.CurrentFile = file; }
    static void setModified(TFmain& window, bool modified) { window.Modified = modified; }
};

// The window's control with this objectName; a missing one ends the test run.
template <class Control = QAction>
Control* ControlOf(const QObject& window, const char* name)
{
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}

}  // namespace zh
