#include "PictureCells.h"

#include <QMouseEvent>
#include <QWidget>

PictureLayout LayOutPictures(const QVector<QImage>& pictures, const QRect& cell)
{
    PictureLayout layout;
    int x = cell.left();
    int y = cell.top();
    int tallest = 0;
    int used = 0;
    for (const QImage& picture : pictures) {
        // A picture that would reach past the cell starts the next line,
        // 10 pixels below the tallest of this one.
        if (x != cell.left() && x + picture.width() - 1 > cell.right()) {
            x = cell.left();
            y += tallest + 10;
            used += tallest + 10;
            tallest = 0;
        }
        layout.rects.append(QRect(QPoint(x, y), picture.size()));
        tallest = qMax(tallest, picture.height());
        x += picture.width() + 10;
    }
    layout.neededHeight = qMax(40, used + tallest);
    return layout;
}

int HandlePictureEvent(QEvent* event, const QVector<QRect>& rects, QWidget* widget)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return -1;
    const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
    int hit = -1;
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(pos)) {
            hit = i;
            break;
        }
    }
    if (type == QEvent::MouseButtonRelease)
        return hit;
    if (widget) {
        const Qt::CursorShape shape = widget->cursor().shape();
        if (hit >= 0 && shape == Qt::ArrowCursor)
            widget->setCursor(Qt::PointingHandCursor);
        else if (hit < 0 && shape == Qt::PointingHandCursor)
            widget->setCursor(Qt::ArrowCursor);
    }
    return -1;
}
