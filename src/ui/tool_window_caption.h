#pragma once
// The caption of a tool window, drawn by the window itself: a narrow bar with
// the title and, where the window has one, a close button, inside a thin
// border. Window managers put their own buttons on a framed window whatever it
// asks for (some add minimise and maximise to every window), so a window that
// must show none asks for no frame and brings this one; its outer size is then
// its own on every desktop. On Windows the system's tool-window border does
// what is asked, and the caption stays hidden.

#include <QPoint>
#include <QWidget>

#include <optional>

class QDialog;
class QLayout;
class QToolButton;

namespace zh {

class ToolWindowCaption : public QWidget {
    Q_OBJECT

public:
    // Gives `dialog` the caption, with `content` laid out below it at its
    // fixed size. The close button rejects the dialog.
    ToolWindowCaption(QDialog& dialog, QLayout* content);

    // Whether the caption shows its close button.
    void setCloseButton(bool shown);
    QToolButton* closeButton() const { return close_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyWindowFlags();

    QDialog& dialog_;
    QToolButton* close_;
    bool drawn_;                  // false where the system draws the caption
    std::optional<QPoint> grab_;  // where a move by hand took the caption
};

// The width of the border around a window with a drawn caption.
constexpr int kToolWindowBorder = 1;

}  // namespace zh
