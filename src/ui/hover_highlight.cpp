/*
 * Tints the row under the mouse in an item view. The delegate filters the viewport's events: a
 * move looks up the index under the pointer, leaving clears it, and a change schedules a repaint,
 * during which paint() compares each cell with the stored row. The stored index is persistent, so
 * it follows its row when the model inserts or removes others.
 */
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
    // Without tracking, move events arrive only while a mouse button is held.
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
    // Reduced to column 0, so moving across the cells of one row changes nothing and causes no
    // repaint.
    const QModelIndex row = index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
    if (row == hovered_)
        return;
    hovered_ = row;
    if (viewport_)
        viewport_->update();
}

}  // namespace zh
