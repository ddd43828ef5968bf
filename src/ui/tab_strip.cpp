/*
 * Lays tabs out from left to right, wraps them into further rows when the width runs out, and
 * handles their painting, mouse, keys and tooltips. The tabs and their rectangles are parallel
 * lists: whatever alters the tabs, the width, the font or the style must run relayout() before the
 * rectangles are read again. Mouse input goes through tabAt(), which searches those rectangles.
 * Changes of the chosen tab end in choose(), which emits currentChanged, except when a removal
 * merely shifts its index.
 */
#include "ui/tab_strip.h"

#include "ui/hover_highlight.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolTip>

namespace zh {

TabStrip::TabStrip(QWidget* parent) : QWidget(parent)
{
    // The strip can be reached with the Tab key, while a click chooses a tab and leaves the
    // keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

int TabStrip::addTab(const QString& text)
{
    tabs_.push_back({text, {}, {}});
    relayout();
    // The first tab is chosen by itself, so currentChanged(0) is emitted before the caller has the
    // returned index.
    if (current_ < 0)
        choose(0);
    return count() - 1;
}

void TabStrip::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    tabs_.erase(tabs_.begin() + index);
    // The indexes after the removed tab have shifted, so the old one could tint the wrong tab; the
    // next mouse move sets it anew.
    hovered_ = -1;
    relayout();
    if (index < current_) {
        --current_;  // the same tab stays chosen
    } else if (index == current_) {
        // As Qt's strip: the tab that took its place, or the one before the last.
        current_ = -1;
        // With the last of three tabs chosen and removed, min(2, 1) chooses tab 1. Removing the
        // only tab gives min(0, -1), so -1 is chosen and emitted.
        choose(std::min(index, count() - 1));
    }
}

QString TabStrip::tabText(int index) const
{
    return index >= 0 && index < count() ? tabs_[std::size_t(index)].text : QString();
}

void TabStrip::setTabToolTip(int index, const QString& tip)
{
    if (index >= 0 && index < count())
        tabs_[std::size_t(index)].toolTip = tip;
}

void TabStrip::setTabData(int index, const QVariant& data)
{
    if (index >= 0 && index < count())
        tabs_[std::size_t(index)].data = data;
}

QVariant TabStrip::tabData(int index) const
{
    return index >= 0 && index < count() ? tabs_[std::size_t(index)].data : QVariant();
}

void TabStrip::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == current_)
        return;
    choose(index);
}

// Checks nothing: callers pass a valid index, or -1 for no tab. The signal comes last, so that
// receivers already see the new state.
void TabStrip::choose(int index)
{
    current_ = index;
    update();
    // A focus event tells assistive tools where the keyboard focus is, so it is sent only while
    // the strip has it; the tab is named as a child by its index.
    if (index >= 0 && hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
    emit currentChanged(index);
}

void TabStrip::setShape(QTabBar::Shape shape)
{
    shape_ = shape;
    update();
}

QRect TabStrip::tabRect(int index) const
{
    return index >= 0 && index < int(rects_.size()) ? rects_[std::size_t(index)] : QRect();
}

int TabStrip::tabAt(const QPoint& position) const
{
    for (std::size_t i = 0; i < rects_.size(); ++i)
        if (rects_[i].contains(position))
            return int(i);
    return -1;
}

QSize TabStrip::tabSize(const QString& text) const
{
    QStyleOptionTab option;
    option.initFrom(this);
    option.text = text;
    option.shape = shape_;
    option.documentMode = true;
    // Measured with mnemonics in mind, so the "&" mark adds no width.
    const QSize label = fontMetrics().size(Qt::TextShowMnemonic, text);
    const int across = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int down = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option,
                                     QSize(label.width() + across, label.height() + down), this);
}

// Measured on a fixed letter, so all rows are equally high whatever the tabs say, and the height
// is known even without tabs.
int TabStrip::rowHeight() const
{
    return tabSize(QStringLiteral("X")).height();
}

// Only computes and leaves the stored rectangles alone, so sizes can be asked for at widths the
// strip doesn't have. At width 100, tabs 60, 50 and 30 wide give one tab in row 0 and two in row
// 1, at x 0 and 50. Without tabs the result is still one row.
std::vector<QRect> TabStrip::layOut(int width, int& rows) const
{
    std::vector<QRect> rects;
    rects.reserve(tabs_.size());
    const int height = rowHeight();
    int x = 0, row = 0;
    for (const Tab& tab : tabs_) {
        const int tabWidth = tabSize(tab.text).width();
        if (x > 0 && x + tabWidth > width) {  // a tab wider than the strip stands alone
            x = 0;
            ++row;
        }
        rects.emplace_back(x, row * height, tabWidth, height);
        x += tabWidth;
    }
    rows = row + 1;
    return rects;
}

void TabStrip::relayout()
{
    // Saved first because layOut() writes straight into rows_. The layout is told only when the
    // number of rows, and with it the height, has changed.
    const int before = rows_;
    rects_ = layOut(width(), rows_);
    if (rows_ != before)
        updateGeometry();
    update();
}

QSize TabStrip::sizeHint() const
{
    // The preferred width is that of all tabs side by side, but the height is for the rows at the
    // present width: tabs 60, 50 and 30 wide in a strip of 100 give width 140 and two rows. A
    // strip that has no width yet is measured as if it had room for everything.
    int rows = 1;
    layOut(width() > 0 ? width() : QWIDGETSIZE_MAX, rows);
    int widest = 0;
    for (const Tab& tab : tabs_)
        widest += tabSize(tab.text).width();
    return {widest, rows * rowHeight()};
}

QSize TabStrip::minimumSizeHint() const
{
    return {0, rowHeight()};
}

int TabStrip::heightForWidth(int width) const
{
    int rows = 1;
    layOut(width, rows);
    return rows * rowHeight();
}

bool TabStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip =
            tabAt(help->pos()) >= 0 ? tabs_[std::size_t(tabAt(help->pos()))].toolTip : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Counts as handled even without a tip, so the event doesn't go on to the parent widget.
        return true;
    }
    return QWidget::event(event);
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const auto draw = [&](int index) {
        const QRect rect = rects_[std::size_t(index)];
        QStyleOptionTab option;
        option.initFrom(this);
        // These flags describe the whole strip and would make every tab look focused or hovered;
        // the tint and the focus frame are drawn separately below.
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        // Drawn at the strip's top: some styles turn a tab below the page
        // upside down about the strip's first row.
        option.rect = rect.translated(0, -rect.y());
        option.text = tabs_[std::size_t(index)].text;
        option.shape = shape_;
        option.documentMode = true;
        option.tabIndex = index;
        // Ends are judged within a row: with tab 0 alone in the first row and tabs 1 and 2 in the
        // second, they are OnlyOneTab, Beginning and End. The index tests come first so that no
        // neighbour outside the list is read.
        const bool first = index == 0 || rects_[std::size_t(index - 1)].y() != rect.y();
        const bool last = index + 1 == count() || rects_[std::size_t(index + 1)].y() != rect.y();
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
            : first                     ? QStyleOptionTab::Beginning
            : last                      ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        if (index == current_)
            option.state |= QStyle::State_Selected;
        painter.save();
        // Moves the tab down to its own row again, since its rectangle was shifted to the top.
        painter.translate(0, rect.y());
        painter.drawControl(QStyle::CE_TabBarTab, option);
        painter.restore();
        if (index == hovered_ && index != current_)
            painter.fillRect(rect.adjusted(1, 1, -1, -1), HoverTint(palette()));
    };
    for (int i = 0; i < count(); ++i)
        if (i != current_)
            draw(i);
    if (current_ >= 0) {  // last, so that it lies over its neighbours
        draw(current_);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rects_[std::size_t(current_)].adjusted(3, 3, -3, -3);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
}

void TabStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();  // the pop-up menu comes from the context-menu event
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index >= 0)
        setCurrentIndex(index);
}

void TabStrip::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(tabAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TabStrip::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void TabStrip::setHovered(int index)
{
    if (index == hovered_)
        return;
    hovered_ = index;
    update();
}

void TabStrip::keyPressEvent(QKeyEvent* event)
{
    const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up;
    const bool forth = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
    // Without tabs the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp doesn't allow.
    if ((!back && !forth) || count() == 0) {
        event->ignore();
        return;
    }
    // Stops at the ends instead of wrapping round: Right on the last of three tabs gives clamp(3,
    // 0, 2) = 2, and setCurrentIndex ignores the tab already chosen, so no signal is sent.
    setCurrentIndex(std::clamp(current_ + (back ? -1 : 1), 0, count() - 1));
}

void TabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TabStrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Both change the measured tab sizes, so the stored rectangles would no longer fit the labels.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

}  // namespace zh
