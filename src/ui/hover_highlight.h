#pragma once
// The row of a tree and the tab of a tab strip under the mouse, highlighted.
// Both keep which one that is, so it can be asked for as well as seen.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTabBar>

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

// A tab strip that tints the tab under the mouse; everything else is Qt's.
class HoverTabBar : public QTabBar {
public:
    explicit HoverTabBar(QWidget* parent = nullptr);

    int hoveredTab() const { return hovered_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(int index);

    int hovered_ = -1;
};

// The tint over the base colour that marks what lies under the mouse.
QColor HoverTint(const QPalette& palette);

}  // namespace zh
