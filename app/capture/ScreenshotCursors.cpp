#include "ScreenshotCursors.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QColor selectionColor()
{
    return QColor(255, 62, 239, 255);
}

QCursor defaultScreenshotCursor()
{
    // An arrow pointer, white with a black outline, its tip at (16, 23) of a
    // 29 x 45 picture.
    static const QCursor cursor = [] {
        QImage image(29, 45, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath arrow;
        arrow.moveTo(16, 23);
        arrow.lineTo(16, 39);
        arrow.lineTo(19.5, 35.5);
        arrow.lineTo(22, 41);
        arrow.lineTo(24, 40);
        arrow.lineTo(21.5, 34.5);
        arrow.lineTo(26.5, 34.5);
        arrow.closeSubpath();
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawPath(arrow);
        painter.end();
        return QCursor(QPixmap::fromImage(image), 15, 23);
    }();
    return cursor;
}

QCursor crosshairCursor()
{
    static const QCursor cursor = [] {
        QImage image(36, 36, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPixmap pixmap = QPixmap::fromImage(image);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPoint c = QRect(0, 0, 36, 36).center();
        const QRect small(c.x() - 2, c.y() - 2, 4, 4);
        painter.fillRect(QRect(0, c.y() - 4, 36, 6), Qt::white);
        painter.fillRect(QRect(c.x() - 4, 0, 6, 36), Qt::white);
        painter.fillRect(small.adjusted(-4, -4, 2, 2), Qt::white);
        painter.setPen(QPen(Qt::black, 0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawLine(0, c.y(), 35, c.y());
        painter.drawLine(c.x(), 0, c.x(), 35);
        painter.fillRect(small, Qt::white);
        painter.drawRect(small);
        painter.end();
        const QPixmap scaled = pixmap.scaled(18, 18, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QPoint hot = scaled.rect().center();
        return QCursor(scaled, hot.x(), hot.y());
    }();
    return cursor;
}

QCursor circleCursor(int radius)
{
    static QHash<int, QCursor> cache;
    const int d = 2 * radius;
    const auto cached = cache.constFind(d);
    if (cached != cache.constEnd())
        return *cached;
    QImage image(d + 2, d + 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPixmap pixmap = QPixmap::fromImage(image);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 100));
    painter.drawEllipse(pixmap.rect());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::transparent);
    painter.drawEllipse(QRect(2, 2, d - 2, d - 2));
    painter.end();
    const QCursor cursor(pixmap, (d + 1) / 2, (d + 1) / 2);
    cache.insert(d, cursor);
    return cursor;
}
