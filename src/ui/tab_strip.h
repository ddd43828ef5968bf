#pragma once
// A tab strip whose tabs wrap into further rows when they do not fit, so that
// every tab stays in sight (Qt's own strip has one row and scroll buttons). It
// answers as Qt's strip does to the calls the window makes, to the mouse
// (a click chooses, the tab under the mouse is tinted), to the keys (Left and
// Right choose the neighbour, the Menu key asks for the pop-up menu) and to
// assistive tools (a page-tab list with one page tab per tab, once
// InstallTabStripAccessibility of ui/tab_strip_accessible.h has run).

#include <QTabBar>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace zh {

class TabStrip : public QWidget {
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

    int addTab(const QString& text);
    void removeTab(int index);
    int count() const { return int(tabs_.size()); }
    QString tabText(int index) const;
    void setTabToolTip(int index, const QString& tip);
    void setTabData(int index, const QVariant& data);
    QVariant tabData(int index) const;

    // -1 while there is no tab.
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);

    // RoundedNorth above the page, RoundedSouth below it.
    QTabBar::Shape shape() const { return shape_; }
    void setShape(QTabBar::Shape shape);

    QRect tabRect(int index) const;
    int tabAt(const QPoint& position) const;
    int hoveredTab() const { return hovered_; }
    int rowCount() const { return rows_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Tab {
        QString text;
        QString toolTip;
        QVariant data;
    };

    QSize tabSize(const QString& text) const;
    int rowHeight() const;
    // The tabs' places for a strip `width` wide; `rows` gets their number.
    std::vector<QRect> layOut(int width, int& rows) const;
    void relayout();
    void setHovered(int index);
    void choose(int index);  // as the user chooses: the signal follows

    std::vector<Tab> tabs_;
    std::vector<QRect> rects_;
    QTabBar::Shape shape_ = QTabBar::RoundedNorth;
    int current_ = -1;
    int hovered_ = -1;
    int rows_ = 1;
};

}  // namespace zh
