/*
 * Gives a dialog its frame: either a caption widget laid out above the content, or, on the
 * "windows" platform, flags that ask the system for one. The constructor settles which of the two
 * it is. Title, active state and border belong to the dialog, so an event filter on it has the
 * caption repainted and draws the border. A press on the caption starts a move, run by the window
 * manager or by the mouse handlers here.
 */
#include "ui/tool_window_caption.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace zh {

namespace {

// The system draws tool windows as asked only on Windows.
bool SystemDrawsToolCaption()
{
    return QGuiApplication::platformName() == QStringLiteral("windows");
}

QFont CaptionFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

// The close button's cross, in the caption's text colour.
QIcon CrossIcon(int side, const QColor& colour)
{
    const int inset = side / 4;
    QPixmap cross(side, side);
    cross.fill(Qt::transparent);
    QPainter painter(&cross);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5));
    painter.drawLine(inset, inset, side - inset, side - inset);
    painter.drawLine(side - inset, inset, inset, side - inset);
    return QIcon(cross);
}

}  // namespace

ToolWindowCaption::ToolWindowCaption(QDialog& dialog, QLayout* content)
    : QWidget(&dialog)
    , dialog_(dialog)
    , close_(new QToolButton(this))
    , drawn_(!SystemDrawsToolCaption())
{
    setObjectName(QStringLiteral("caption"));
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);  // as a caption button: Esc is the key
    close_->setToolTip(QStringLiteral("Schließen"));
    close_->setAccessibleName(QStringLiteral("Schließen"));
    connect(close_, &QToolButton::clicked, &dialog_, &QDialog::reject);
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 1, 1, 1);
    bar->addStretch(1);
    bar->addWidget(close_);

    // The dialog must come without a layout of its own, as a widget takes only one.
    auto* frame = new QVBoxLayout(&dialog_);
    // Leaves free the edge on which eventFilter() draws the border; child widgets would cover it
    // otherwise.
    const int border = drawn_ ? kToolWindowBorder : 0;
    frame->setContentsMargins(border, border, border, border);
    frame->setSpacing(0);
    frame->addWidget(this);
    frame->addLayout(content);
    frame->setSizeConstraint(QLayout::SetFixedSize);
    setVisible(drawn_);

    dialog_.installEventFilter(this);
    applyWindowFlags();
}

void ToolWindowCaption::setCloseButton(bool shown)
{
    // Where the system draws the caption this button is not seen, yet its hidden flag still
    // records the wish for applyWindowFlags(). isVisible() would not do there, being false
    // whenever the caption is hidden.
    close_->setVisible(shown);
    applyWindowFlags();
}

void ToolWindowCaption::applyWindowFlags()
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    if (!drawn_) {
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (!close_->isHidden())
            flags |= Qt::WindowCloseButtonHint;
    }
    // This replaces the flags the dialog had, and a change hides a dialog already on screen, which
    // must then be shown again.
    dialog_.setWindowFlags(Qt::Dialog | flags);
}

QSize ToolWindowCaption::sizeHint() const
{
    // The title adds nothing to the width, so a long one is cut with an ellipsis and does not
    // widen the dialog.
    return {QWidget::sizeHint().width(), QFontMetrics(CaptionFont(font())).height() + 4};
}

void ToolWindowCaption::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar keeps one pixel free above and below: a caption 20 high gets a button of 18.
    const int side = height() - 2;
    close_->setFixedSize(side, side);
    close_->setIcon(CrossIcon(side, palette().color(QPalette::HighlightedText)));
}

bool ToolWindowCaption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &dialog_) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange: update(); break;
        case QEvent::Paint:
            if (drawn_) {
                QPainter painter(&dialog_);
                painter.setPen(dialog_.palette().color(QPalette::Dark));
                // An outline one pixel wide is drawn one past the rectangle's width and height,
                // hence the -1: at 200 wide it fills columns 0 and 199.
                painter.drawRect(dialog_.rect().adjusted(0, 0, -1, -1));
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ToolWindowCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool active = dialog_.isActiveWindow();
    painter.fillRect(rect(), palette().color(active ? QPalette::Highlight : QPalette::Mid));
    painter.setPen(palette().color(active ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(CaptionFont(font()));
    QRect text = rect().adjusted(4, 0, -4, 0);
    // In a caption 200 wide with a button of 18, the button starts at 181 and the title ends at
    // 177; without the button it ends at 195.
    if (!close_->isHidden())
        text.setRight(close_->geometry().left() - 4);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(dialog_.windowTitle(), Qt::ElideRight, text.width()));
}

void ToolWindowCaption::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window manager moves the window where it can; by hand elsewhere.
    QWindow* window = dialog_.windowHandle();
    if (window && window->startSystemMove())
        return;
    // Pressed at (310, 205) with the window at (300, 200), this holds (10, 5); a pointer at (350,
    // 225) then puts the window at (340, 220).
    grab_ = event->globalPosition().toPoint() - dialog_.frameGeometry().topLeft();
}

void ToolWindowCaption::mouseMoveEvent(QMouseEvent* event)
{
    if (grab_)
        dialog_.move(event->globalPosition().toPoint() - *grab_);
}

void ToolWindowCaption::mouseReleaseEvent(QMouseEvent*)
{
    grab_.reset();
}

}  // namespace zh
