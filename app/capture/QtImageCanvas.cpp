/*
 * Shows a picture through m_display, the rectangle in widget coordinates that the whole picture
 * would cover. The source is kept as given, while the shown copy carries the turns made so far.
 * Zooming, dragging and resizing change only that rectangle and let adjustImagePosition() centre
 * it or keep it covering the widget; a new or turned picture is fitted again. Painting then
 * chooses between a cached scaled copy and drawing just the visible part.
 */
#include "QtImageCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>

#include <cmath>

QtImageCanvas::QtImageCanvas(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
}

void QtImageCanvas::setImage(const QImage& image)
{
    m_source = image;
    m_shown = image;
    m_cache = QPixmap();
    fitToWindow();
}

// Shrinks but never enlarges. A 2000 by 1000 picture in a 1000 by 800 widget becomes 1000 by 500
// at (0, 150) with a fit scale of 0.5.
void QtImageCanvas::fitToWindow()
{
    QSize size = m_shown.size();
    if (size.width() <= width() && size.height() <= height()) {
        m_fits = true;
        m_fitScale = 1.0;
    } else {
        m_fits = false;
        size = size.scaled(this->size(), Qt::KeepAspectRatio);
        m_fitScale = m_shown.width() > 0 ? double(size.width()) / m_shown.width() : 1.0;
    }
    m_display = QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QWidget::update();
}

// Treats each axis alone: centred where the picture is no larger than the widget, else pushed back
// until no gap shows at either edge. With a widget 800 wide, a picture 1000 wide at left -300 ends
// at 699, so it is moved to end at 799, which puts its left at -200.
void QtImageCanvas::adjustImagePosition()
{
    m_fits = m_display.width() <= width() && m_display.height() <= height();
    if (m_fits) {
        m_display.moveTopLeft(QPoint((width() - m_display.width()) / 2, (height() - m_display.height()) / 2));
        return;
    }
    if (width() >= m_display.width())
        m_display.moveLeft((width() - m_display.width()) / 2);
    else if (m_display.left() <= 0 && m_display.right() < width())
        m_display.moveRight(width() - 1);
    else if (m_display.left() > 0)
        m_display.moveLeft(0);
    if (height() >= m_display.height())
        m_display.moveTop((height() - m_display.height()) / 2);
    else if (m_display.top() <= 0 && m_display.bottom() < height())
        m_display.moveBottom(height() - 1);
    else if (m_display.top() > 0)
        m_display.moveTop(0);
}

double QtImageCanvas::scale() const
{
    return m_source.width() > 0 ? double(m_display.width()) / m_source.width() : 1.0;
}

void QtImageCanvas::zoom(int x, int y, bool zoomIn)
{
    const double s = scale();
    if (s <= 0)
        return;
    double factor = 1.0;
    // The last step is cut short to land on the limit: at scale 9.5 a full step would give 10.45,
    // so the factor becomes 10 / 9.5.
    if (zoomIn)
        factor = kZoomStep * s > kMaximumScale ? kMaximumScale / s : kZoomStep;
    else
        factor = s / kZoomStep < kMinimumScale ? kMinimumScale / s : 1.0 / kZoomStep;
    // Scaled about (x, y): the picture point under it stays where it was.
    const QSize size(int(std::lround(m_display.width() * factor)), int(std::lround(m_display.height() * factor)));
    // With x 300, left 100 and factor 1.1 the distance 200 grows to 220, so the new left is 80.
    // Centring or edge limits may still shift it afterwards.
    const double fx = double(x - m_display.left()) * factor;
    const double fy = double(y - m_display.top()) * factor;
    m_display = QRect(QPoint(int(std::lround(x - fx)), int(std::lround(y - fy))), size);
    adjustImagePosition();
    QWidget::update();
}

void QtImageCanvas::zoomInAtCenter()
{
    const QPoint c = rect().center();
    zoom(c.x(), c.y(), true);
}

void QtImageCanvas::zoomOutAtCenter()
{
    const QPoint c = rect().center();
    zoom(c.x(), c.y(), false);
}

void QtImageCanvas::rotate()
{
    m_shown = m_shown.transformed(QTransform().rotate(90), Qt::FastTransformation);
    // The size check in paintEvent() would miss a turned square picture, whose display size can
    // stay the same, so the cache is dropped here.
    m_cache = QPixmap();
    fitToWindow();
}

void QtImageCanvas::setScale(double scale)
{
    const QSize size(int(std::lround(m_source.width() * scale)), int(std::lround(m_source.height() * scale)));
    m_display = QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QWidget::update();
}

void QtImageCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_windowAtPress = window()->pos();
    m_pressPosition = event->pos();
    // Global, because the window itself may move under the cursor and local positions would move
    // with it.
    m_globalPress = event->globalPos();
    m_displayAtPress = m_display.topLeft();
}

void QtImageCanvas::mouseReleaseEvent(QMouseEvent*)
{
    // The point (0, 0) stands for no press; mouseMoveEvent() ignores moves while it is set.
    m_pressPosition = QPoint(0, 0);
}

void QtImageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_pressPosition == QPoint(0, 0))
        return;
    const QPoint delta = event->globalPos() - m_globalPress;
    if (!m_fits && m_display.contains(m_pressPosition)) {
        m_display.moveTopLeft(m_displayAtPress + delta);
        adjustImagePosition();
        QWidget::update();
    } else if (window()->windowState() != Qt::WindowFullScreen) {
        window()->move(m_windowAtPress + delta);
    }
}

void QtImageCanvas::wheelEvent(QWheelEvent* event)
{
    const QPoint p = event->position().toPoint();
    zoom(p.x(), p.y(), event->angleDelta().y() > 0);
}

void QtImageCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    painter.fillRect(rect(), m_background);
    if (m_shown.isNull() || m_display.isEmpty())
        return;
    if (m_display.width() <= m_shown.width() && m_display.height() <= m_shown.height()) {
        // At most the picture's own size: the whole scaled copy is kept.
        if (m_cache.isNull() || m_cacheSize != m_display.size()) {
            // Smooth scaling is costly, so it runs again only when the display size changes;
            // dragging reuses the copy.
            m_cache
                = QPixmap::fromImage(m_shown.scaled(m_display.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_cacheSize = m_display.size();
        }
        painter.drawPixmap(m_display, m_cache);
        return;
    }
    // Enlarged: only the part inside the widget is drawn, from the matching
    // part of the picture, so memory follows the window and not the zoom.
    m_cache = QPixmap();
    m_cacheSize = QSize();
    const QRect visible = m_display.intersected(rect());
    if (visible.isEmpty())
        return;
    const double sx = double(m_shown.width()) / m_display.width();
    const double sy = double(m_shown.height()) / m_display.height();
    // A picture 1000 wide displayed 2000 wide at left -500 in a widget 800 wide has sx 0.5, so the
    // source part starts at 250 and is 400 wide.
    const QRectF source((visible.left() - m_display.left()) * sx, (visible.top() - m_display.top()) * sy,
        visible.width() * sx, visible.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(visible), m_shown, source);
}

void QtImageCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    adjustImagePosition();
}
