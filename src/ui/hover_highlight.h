#pragma once
// The row of a tree under the mouse, highlighted (the tab strip tints its own
// tab under the mouse in the same tint). The row is kept, so it can be asked
// for as well as seen.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace zh {

// Paints the row under the mouse in a light tint of the selection colour.
// Installed on a view, it follows the mouse over the view's viewport.
class HoverRowDelegate : public QStyledItemDelegate {
public:
    explicit HoverRowDelegate(QAbstractItemView* view);

    QModelIndex hoveredRow() const { return hovered_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(const QModelIndex& index);

    QAbstractItemView* view_;
    QPointer<QWidget> viewport_;
    QPersistentModelIndex hovered_;
};

// The tint over the base colour that marks what lies under the mouse.
QColor HoverTint(const QPalette& palette);

}  // namespace zh
