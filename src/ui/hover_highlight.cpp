#include "ui/hover_highlight.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zh {

QColor HoverTint(const QPalette& palette)
{
    QColor tint = palette.color(QPalette::Active, QPalette::Highlight);
    tint.setAlpha(60);
    return tint;
}

HoverRowDelegate::HoverRowDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , view_(view)
    , viewport_(view->viewport())
{
    view->setMouseTracking(true);
    viewport_->installEventFilter(this);
}

void HoverRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // A selected row keeps its selection colour.
    if (hovered_.isValid() && index.row() == hovered_.row() && index.parent() == hovered_.parent() &&
        !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, HoverTint(option.palette));
    QStyledItemDelegate::paint(painter, option, index);
}

bool HoverRowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's own pointer, not the view's: the viewport still sends
    // events while the view around it is being destroyed.
    if (watched == viewport_) {
        if (event->type() == QEvent::MouseMove)
            setHovered(view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            setHovered({});
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void HoverRowDelegate::setHovered(const QModelIndex& index)
{
    const QModelIndex row = index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
    if (row == hovered_)
        return;
    hovered_ = row;
    if (viewport_)
        viewport_->update();
}

HoverTabBar::HoverTabBar(QWidget* parent) : QTabBar(parent)
{
    setMouseTracking(true);
}

void HoverTabBar::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(tabAt(event->position().toPoint()));
    QTabBar::mouseMoveEvent(event);
}

void HoverTabBar::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QTabBar::leaveEvent(event);
}

void HoverTabBar::paintEvent(QPaintEvent* event)
{
    QTabBar::paintEvent(event);
    if (hovered_ < 0 || hovered_ >= count() || hovered_ == currentIndex())
        return;
    QPainter painter(this);
    painter.fillRect(tabRect(hovered_).adjusted(1, 1, -1, -1), HoverTint(palette()));
}

void HoverTabBar::setHovered(int index)
{
    if (index == hovered_)
        return;
    hovered_ = index;
    update();
}

}  // namespace zh
