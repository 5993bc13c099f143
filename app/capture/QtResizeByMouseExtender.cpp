/*
 * Turns mouse moves over a widget into resizing, either of the widget itself or of a shared
 * rectangle drawn on it. An event filter sees the moves first: while the left button is up it
 * finds the edge band under the pointer, remembers it as the zone and changes the cursor; while
 * the button is down it passes the pointer to resizeTo() for the remembered zone. The zone
 * therefore has to come from a hover before the drag. A finished step emits resized(), so the
 * owner can repaint.
 */
#include "QtResizeByMouseExtender.h"

#include <QMouseEvent>
#include <QWidget>

namespace {

bool isResizeShape(Qt::CursorShape shape)
{
    return shape == Qt::SizeFDiagCursor || shape == Qt::SizeBDiagCursor || shape == Qt::SizeHorCursor
        || shape == Qt::SizeVerCursor;
}

Qt::CursorShape shapeOf(QtResizeByMouseExtender::ResizeZone zone)
{
    switch (zone) {
    case QtResizeByMouseExtender::Top:
    case QtResizeByMouseExtender::Bottom:
        return Qt::SizeVerCursor;
    case QtResizeByMouseExtender::Left:
    case QtResizeByMouseExtender::Right:
        return Qt::SizeHorCursor;
    case QtResizeByMouseExtender::TopLeft:
    case QtResizeByMouseExtender::BottomRight:
        return Qt::SizeFDiagCursor;
    // BottomLeft and TopRight share this diagonal. None would land here too, so hitTest() rules it
    // out before asking for a shape.
    default:
        return Qt::SizeBDiagCursor;
    }
}

} // namespace

QtResizeByMouseExtender::QtResizeByMouseExtender(QWidget* widget, std::shared_ptr<QRect> rectangle)
    : QObject(widget)
    , m_normalCursor(widget->cursor())
    , m_rectangle(std::move(rectangle))
    , m_widget(widget)
{
    // Without tracking, moves arrive only while a button is held, and hovering could never set the
    // zone.
    widget->setAttribute(Qt::WA_MouseTracking);
    widget->installEventFilter(this);
    if (m_rectangle) {
        m_minimum = QSize(16, 16);
        // Read once: the widget needs its final size before the extender is built, as later size
        // changes do not move this limit.
        m_maximum = widget->size();
    } else {
        m_minimum = widget->minimumSize();
        m_maximum = widget->maximumSize();
    }
}

QRect QtResizeByMouseExtender::globalArea() const
{
    const QRect r = m_rectangle ? *m_rectangle : m_widget->rect();
    return QRect(m_widget->mapToGlobal(r.topLeft()), m_widget->mapToGlobal(r.bottomRight()));
}

bool QtResizeByMouseExtender::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled || watched != m_widget || event->type() != QEvent::MouseMove
        || (m_rectangle && !m_rectangle->isValid()))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->buttons() & Qt::LeftButton) {
        if (m_zone == None)
            return false;
        resizeTo(mouse->globalPos());
        return true;
    }
    const Qt::CursorShape before = m_widget->cursor().shape();
    // A resize cursor left by an earlier hover is not stored, or leaving the edge would bring that
    // one back instead of the widget's own.
    if (!isResizeShape(before))
        m_normalCursor = m_widget->cursor();
    m_zone = hitTest(mouse->globalPos(), true);
    // Consumes the move, so the widget's own mouseMoveEvent does not run while the pointer is on
    // an edge.
    if (m_zone != None)
        return true;
    if (isResizeShape(before))
        m_widget->setCursor(m_normalCursor);
    return false;
}

QtResizeByMouseExtender::ResizeZone QtResizeByMouseExtender::hitTest(const QPoint& p, bool setCursor)
{
    if (!m_widget)
        return None;
    const QRect g = globalArea();
    const QPoint tl = g.topLeft();
    const QPoint br = g.bottomRight();
    const bool left = tl.x() <= p.x() && p.x() <= tl.x() + 4;
    const bool right = br.x() - 4 <= p.x() && p.x() <= br.x();
    const bool top = tl.y() <= p.y() && p.y() <= tl.y() + 4;
    const bool bottom = br.y() - 4 <= p.y() && p.y() <= br.y();
    ResizeZone zone = None;
    // Corners go first because a corner point lies in two bands. With the left edge at 100, the
    // left band is x 100 to 104.
    if (left && top)
        zone = TopLeft;
    else if (right && bottom)
        zone = BottomRight;
    else if (left && bottom)
        zone = BottomLeft;
    else if (right && top)
        zone = TopRight;
    else if (left)
        zone = Left;
    else if (right)
        zone = Right;
    else if (top)
        zone = Top;
    else if (bottom)
        zone = Bottom;
    if (setCursor && zone != None)
        m_widget->setCursor(shapeOf(zone));
    return zone;
}

void QtResizeByMouseExtender::resizeTo(const QPoint& p)
{
    if (!m_widget)
        return;
    const QRect g = globalArea();
    QRect n = g;
    if (m_zone == Left || m_zone == TopLeft || m_zone == BottomLeft) {
        const int d = g.right() - p.x();
        // A step outside the limits leaves this axis alone, while the other may still change. With
        // a minimum of 16, the right edge at 200 and the pointer at 190, d is 10 and the left edge
        // stays.
        if (m_minimum.width() <= d && d <= m_maximum.width())
            n.setLeft(p.x());
    } else if (m_zone == Right || m_zone == TopRight || m_zone == BottomRight) {
        const int d = p.x() - g.left();
        if (m_minimum.width() <= d && d <= m_maximum.width())
            n.setWidth(d);
    }
    if (m_zone == Top || m_zone == TopLeft || m_zone == TopRight) {
        const int d = g.bottom() - p.y();
        if (m_minimum.height() <= d && d <= m_maximum.height())
            n.setTop(p.y());
    } else if (m_zone == Bottom || m_zone == BottomLeft || m_zone == BottomRight) {
        const int d = p.y() - g.top();
        if (m_minimum.height() <= d && d <= m_maximum.height())
            n.setHeight(d);
    }
    if (m_rectangle)
        m_rectangle->setRect(n.x(), n.y(), n.width(), n.height());
    else
        m_widget->setGeometry(n);
    emit resized();
}
