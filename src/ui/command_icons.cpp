/*
 * Turns a picture value into an icon, either one of the style's standard icons or one painted
 * here. Painted icons share one path: a drawing routine works in a space of 16 by 16 units, and a
 * common helper runs it once for each pixel size and collects the results in one QIcon. Painting
 * goes through QPixmap, so the GUI application object must exist before an icon is asked for.
 */
#include "ui/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace zh {

namespace {

// Pictures the style has none for, drawn at 16 and 32 pixels.
QIcon Painted(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawings use 16 units a side whatever the size: the factor is 1 at 16 pixels and 2 at
        // 32, where a pen 0.8 wide becomes 1.6 pixels.
        painter.scale(size / 16.0, size / 16.0);
        draw(painter);
        // Painting has to end before the icon takes the pixmap, which the painter would otherwise
        // still hold.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void DrawPage(QPainter& p, QRectF page, QColor fill)
{
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(fill);
    p.drawRect(page);
    p.setPen(QPen(QColor(120, 120, 120), 0.8));
    // Starts 3 below the top edge and stays more than 1 above the bottom: a page from 1.5 to 14.5
    // gets lines at 4.5, 7, 9.5 and 12.
    for (qreal y = page.top() + 3; y < page.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(page.left() + 2, y), QPointF(page.right() - 2, y));
}

QIcon EditIcon()
{
    return Painted([](QPainter& p) {
        DrawPage(p, QRectF(1.5, 1.5, 10, 13), Qt::white);
        // a pencil across the page
        p.save();
        // Moves the origin to (9, 9) and turns the x axis up to the right, so the pencil can be
        // drawn as if lying flat; its tip at (-8, 0) lands near (3.3, 14.7).
        p.translate(9, 9);
        p.rotate(-45);
        p.setPen(QPen(QColor(60, 60, 60), 0.8));
        p.setBrush(QColor(240, 190, 40));
        p.drawRect(QRectF(-5, -1.6, 9, 3.2));
        p.setBrush(QColor(230, 120, 120));
        p.drawRect(QRectF(4, -1.6, 2, 3.2));
        QPainterPath tip;
        tip.moveTo(-5, -1.6);
        tip.lineTo(-8, 0);
        tip.lineTo(-5, 1.6);
        tip.closeSubpath();
        p.setBrush(QColor(250, 230, 190));
        p.drawPath(tip);
        p.restore();
    });
}

QIcon CopyIcon()
{
    return Painted([](QPainter& p) {
        DrawPage(p, QRectF(1.5, 1.5, 9, 11), QColor(235, 235, 235));
        DrawPage(p, QRectF(5.5, 4.5, 9, 11), Qt::white);
    });
}

QIcon PasteIcon()
{
    return Painted([](QPainter& p) {
        p.setPen(QPen(QColor(90, 60, 20), 1));
        p.setBrush(QColor(200, 150, 80));
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12.5), 1, 1);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(4, 1, 5, 3));
        DrawPage(p, QRectF(6.5, 6.5, 8, 9), Qt::white);
    });
}

QIcon UndoIcon()
{
    return Painted([](QPainter& p) {
        p.setPen(QPen(QColor(30, 90, 170), 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(4, 7);
        arc.cubicTo(8, 3, 15, 5, 13, 11);
        p.drawPath(arc);
        QPainterPath head;
        head.moveTo(1.5, 4);
        head.lineTo(6.5, 4.5);
        head.lineTo(3.5, 9);
        head.closeSubpath();
        // Without an outline the head keeps its exact triangle, which covers the start of the
        // curve at (4, 7).
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 170));
        p.drawPath(head);
    });
}

QIcon RenameIcon()
{
    return Painted([](QPainter& p) {
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 4.5, 13, 7));
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(4, 6), QPointF(4, 10));
        p.drawLine(QPointF(3, 6), QPointF(5, 6));
        p.drawLine(QPointF(3, 10), QPointF(5, 10));
    });
}

}  // namespace

// The style is used only for the pictures taken from standardIcon and must be valid for those.
QIcon CommandIcon(CommandPicture picture, const QStyle* style)
{
    switch (picture) {
    case CommandPicture::Edit: return EditIcon();
    case CommandPicture::Save: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case CommandPicture::NewDocument: return style->standardIcon(QStyle::SP_FileIcon);
    case CommandPicture::Copy: return CopyIcon();
    case CommandPicture::ChangeFolder: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case CommandPicture::NewFolder: return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    case CommandPicture::EditCatalogue: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case CommandPicture::Quit: return style->standardIcon(QStyle::SP_DialogCloseButton);
    case CommandPicture::About: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case CommandPicture::Undo: return UndoIcon();
    case CommandPicture::Paste: return PasteIcon();
    case CommandPicture::Rename: return RenameIcon();
    case CommandPicture::Delete: return style->standardIcon(QStyle::SP_TrashIcon);
    }
    // Reached only with a value outside the enum, since each enumerator has its case above; the
    // icon is then null.
    return {};
}

}  // namespace zh
