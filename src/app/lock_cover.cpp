#include "app/lock_cover.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace zh {

LockCover::LockCover(QMainWindow& window, std::function<void()> askToUnlock)
    : QWidget(&window)
    , window_(window)
{
    setObjectName(QStringLiteral("LockCover"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* note = new QLabel(QStringLiteral("Das Fenster ist gesperrt."), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    auto* unlock = new QPushButton(QStringLiteral("&Entsperren"), this);
    unlock->setObjectName(QStringLiteral("btentsperren"));
    layout->addWidget(unlock, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(unlock, &QPushButton::clicked, this, std::move(askToUnlock));
    hide();
}

void LockCover::cover()
{
    if (covering())
        return;
    focus_ = window_.focusWidget();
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
