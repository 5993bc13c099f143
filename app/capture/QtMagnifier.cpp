/*
 * Draws a small panel near the cursor: an enlarged cut of the captured desktop with a cross over
 * it, and below that a size and the colour of the pixel under the point. The caller feeds it
 * through setSizeReadout and moveToCursor, and paintEvent reads what they stored. Points are in
 * the parent's coordinates, and the optional pixel map turns them into capture pixels just before
 * the capture is read.
 */
#include "QtMagnifier.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

QtMagnifier::QtMagnifier(std::shared_ptr<QPixmap> capture, QWidget* parent)
    : QWidget(parent)
    , m_capture(std::move(capture))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    // The window is a square of 122, while the zoomed view takes only the upper 90 rows. The
    // remaining 32 hold the two text lines, whose baselines are at 104 and 117.
    setFixedSize(m_zoomWidth, m_zoomWidth);
    hide();
}

void QtMagnifier::setSizeReadout(const QSize& size)
{
    m_readout = size;
    update();
}

void QtMagnifier::moveToCursor(const QPoint& p)
{
    m_point = p;
    raise();
    QPoint position(p.x() + 4, p.y() + 26);
    const QWidget* parent = parentWidget();
    const int parentWidth = parent ? parent->width() : 0;
    const int parentHeight = parent ? parent->height() : 0;
    // Each axis flips on its own. In a parent 1000 high, a point at y 900 gives 926 + 122 = 1048,
    // so the top moves to 900 - 122 - 26 = 752.
    if (position.y() + height() > parentHeight)
        position.setY(p.y() - height() - 26);
    if (position.x() + width() > parentWidth)
        position.setX(p.x() - width() - 4);
    move(position);
}

void QtMagnifier::paintEvent(QPaintEvent*)
{
    const int w = m_zoomWidth;
    const int h = m_zoomHeight;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 180));

    const QRect source(m_point.x() - 15, m_point.y() - 11, 30, 22);
    const QRect parentRect = parentWidget() ? parentWidget()->rect() : QRect(QPoint(0, 0), m_capture->size());
    const QRect clipped = source.intersected(parentRect);
    QRect target(0, 0, w, h);
    // Near an edge only part of the source exists, so the target shrinks to match and the point
    // stays under the cross. With the point at x 5 the source starts at -10. The clipped part is
    // 20 wide and begins 10 in, so it is drawn from about 41 with a width of about 81.
    if (clipped.size() != source.size()) {
        QTransform transform;
        transform.scale(double(w) / source.width(), double(h) / source.height());
        target = transform.mapRect(clipped.translated(-source.left(), -source.top()));
    }
    if (!clipped.isEmpty())
        painter.drawPixmap(target, *m_capture, m_toPixels ? m_toPixels(clipped) : clipped);

    painter.setPen(QPen(QColor(0, 180, 255, 180), 4));
    painter.drawLine(w / 2, 0, w / 2, h - 4);
    painter.drawLine(0, h / 2, w, h / 2);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(2, 2, width() - 4, h - 4);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(0, 0, width() - 1, height() - 1);

    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("微软雅黑")));
    const QSize readout = m_readout.isValid() ? m_readout : QSize(0, 0);
    painter.drawText(6, h + 14, QStringLiteral("%1×%2").arg(readout.width()).arg(readout.height()));
    if (m_captureImage.isNull())
        m_captureImage = m_capture->toImage();
    const QPoint at = m_toPixels ? m_toPixels(QRect(m_point, QSize(1, 1))).topLeft() : m_point;
    // A point outside the capture reads as 0 and is shown as RGB:(0,0,0).
    const QRgb pixel = m_captureImage.valid(at) ? m_captureImage.pixel(at) : 0;
    painter.drawText(6, h + 27, QStringLiteral("RGB:(%1,%2,%3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel)));
}
