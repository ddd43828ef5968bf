/*
 * Swaps the main window's central widget for a panel with the unlock button and back again.
 * content_ also serves as the state: it is set only between cover() and uncover(), so a second
 * call of either does nothing.
 */
#include "app/lock_cover.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace zh {

QPushButton* AddUnlockPanel(QWidget& panel, std::function<void()> askToUnlock)
{
    panel.setObjectName(QStringLiteral("LockCover"));
    auto* layout = new QVBoxLayout(&panel);
    layout->addStretch();
    auto* note = new QLabel(QStringLiteral("Das Fenster ist gesperrt."), &panel);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* unlock = new QPushButton(QStringLiteral("&Entsperren"), &panel);
    unlock->setObjectName(QStringLiteral("btentsperren"));
    layout->addWidget(unlock, 0, Qt::AlignCenter);
    layout->addStretch();
    QObject::connect(unlock, &QPushButton::clicked, &panel, std::move(askToUnlock));
    return unlock;
}

LockCover::LockCover(QMainWindow& window, std::function<void()> askToUnlock)
    : QWidget(&window)
    , window_(window)
{
    AddUnlockPanel(*this, std::move(askToUnlock));
    hide();
}

void LockCover::cover()
{
    if (covering())
        return;
    // Read first, because hiding the content takes the focus away from it.
    focus_ = window_.focusWidget();
    // Taken out rather than just replaced, since setCentralWidget() deletes the widget it
    // replaces.
    content_ = window_.takeCentralWidget();
    // Kept by the cover, so that the window still owns it, hidden.
    content_->setParent(this);
    content_->hide();
    window_.setCentralWidget(this);
    show();
}

void LockCover::uncover()
{
    if (!covering())
        return;
    // The cover is taken out for the same reason: it has to survive for the next lock.
    window_.takeCentralWidget();
    setParent(&window_);
    hide();
    window_.setCentralWidget(content_);
    content_->show();
    content_ = nullptr;
    if (focus_)
        focus_->setFocus();
}

}  // namespace zh
