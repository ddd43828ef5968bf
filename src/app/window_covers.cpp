/*
 * Lays an unlock panel over the open windows and filters the application's events, so that input
 * for a covered window is swallowed before delivery. engage() covers what is visible, then
 * installs the filter; from there eventFilter() covers windows as they show, keeps panels at their
 * windows' size and asks passes() about input, until release() undoes it all. covered_, panels_
 * and focus_ are parallel: one index means the same window in all three, so they must grow and be
 * cleared together.
 */
#include "app/window_covers.h"

#include "app/lock_cover.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace zh {

namespace {

// What a user does to a window: held back from covered windows.
bool IsInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: return true;
    // A close from the window system would answer a dialog; the code closes what it opened itself.
    case QEvent::Close: return event->spontaneous();
    default: return false;
    }
}

bool IsCoverable(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

}  // namespace

WindowCovers::WindowCovers(QWidget& mainWindow, std::function<void()> askToUnlock)
    : QObject(&mainWindow)
    , main_(mainWindow)
    , askToUnlock_(std::move(askToUnlock))
{
}

WindowCovers::~WindowCovers()
{
    if (engaged_)
        qApp->removeEventFilter(this);
}

void WindowCovers::letThrough(QObject* object)
{
    // Stays in force over later locks, since release() keeps this list. The object's children get
    // through too, by the climb in passes().
    through_.emplace_back(object);
}

void WindowCovers::engage()
{
    // A second call would lay a second panel over each window.
    if (engaged_)
        return;
    engaged_ = true;
    // A menu is no dialog: closed, it answers nothing.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &main_ && window->isVisible() && IsCoverable(*window))
            cover(window);
    }
    qApp->installEventFilter(this);
}

void WindowCovers::release()
{
    if (!engaged_)
        return;
    engaged_ = false;
    qApp->removeEventFilter(this);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // A panel dies with its window, which is its parent, and the QPointer then reads null. The
        // slot is skipped, not erased, so that the indices still match.
        if (!panels_[i])
            continue;
        panels_[i]->hide();
        // Later: the unlock may have been asked for by this panel's own button.
        panels_[i]->deleteLater();
        if (focus_[i])
            focus_[i]->setFocus();
    }
    covered_.clear();
    panels_.clear();
    focus_.clear();
}

void WindowCovers::cover(QWidget* window)
{
    auto* panel = new QWidget(window);
    QPushButton* unlock = AddUnlockPanel(*panel, askToUnlock_);
    panel->setAutoFillBackground(true);
    panel->setGeometry(window->rect());
    panel->raise();
    panel->show();
    covered_.emplace_back(window);
    panels_.emplace_back(panel);
    // Must be read before the button takes the focus below, or release() would hand the focus back
    // to the button.
    focus_.emplace_back(window->focusWidget());
    // The keyboard reaches the unlock button, and nothing behind it.
    unlock->setFocus();
}

bool WindowCovers::isCovered(const QWidget* window) const
{
    // The main window counts as covered without an entry in covered_, so it never gets a panel.
    return window == &main_ ||
        std::any_of(covered_.begin(), covered_.end(), [window](const auto& w) { return w == window; });
}

bool WindowCovers::passes(const QObject* receiver) const
{
    // Climbs from the receiver through its parents, and the first match decides. The unlock button
    // meets its panel before the covered window and passes; a text field of the same dialog meets
    // the window first and is held back. The climb ends at the nearest window, so an unlock dialog
    // is not judged by a covered parent window.
    for (const QObject* object = receiver; object; object = object->parent()) {
        const bool through =
            std::any_of(through_.begin(), through_.end(), [object](const auto& o) { return o == object; }) ||
            std::any_of(panels_.begin(), panels_.end(), [object](const auto& p) { return p == object; });
        if (through)
            return true;
        if (object->isWidgetType() && static_cast<const QWidget*>(object)->isWindow())
            return !isCovered(static_cast<const QWidget*>(object));
    }
    return true;
}

bool WindowCovers::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() && event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);
    if (IsInput(event)) {
        if (event->type() == QEvent::Close && watched == &main_)
            return false;  // the main window's close has rules of its own while locked
        if (!passes(watched)) {
            // A close event starts out accepted, so swallowing it alone would still let the window
            // close.
            event->ignore();
            return true;
        }
        return false;
    }
    // The cast holds because a Shortcut, the one event that comes this far for objects other than
    // widgets, has already returned above.
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    // A covered window that is hidden and shown again still has its panel, so isCovered() keeps it
    // from getting another.
    if (event->type() == QEvent::Show && unlocking_ == 0 && widget != &main_ && !isCovered(widget) &&
        IsCoverable(*widget))
        cover(widget);
    // The panel is in no layout and would keep its old size, leaving part of a grown window bare.
    if (event->type() == QEvent::Resize) {
        for (std::size_t i = 0; i < covered_.size(); ++i) {
            if (covered_[i] == widget && panels_[i])
                panels_[i]->setGeometry(widget->rect());
        }
    }
    return false;
}

}  // namespace zh
