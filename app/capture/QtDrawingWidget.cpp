/*
 * Collects the points of a drag and paints them as one shape over the selection. Shape, colour and
 * line width are read from the context once, at construction, so a later change of tool leaves the
 * layer as it is. The selection rectangle is shared instead and followed live.
 */
#include "QtDrawingWidget.h"

#include "QtPaletteWidget.h"
#include "QtScreenshot.h"
#include "ScreenshotContext.h"

#include <QPainter>
#include <QPolygon>
#include <QVector>

#include <cmath>

QtDrawingWidget::QtDrawingWidget(ScreenshotContext* context)
    : QWidget(context->window())
    , m_shape(context->currentStateId())
    , m_freeHand(m_shape == ScreenshotContext::Brush)
    , m_selection(context->selection())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (const QtPaletteWidget* palette = context->palette()) {
        m_color = palette->currentColor();
        m_lineWidth = palette->lineWidth();
    } else {
        m_color = QColor(251, 56, 56);
    }
    setGeometry(*m_selection);
}

QtDrawingWidget::~QtDrawingWidget()
{
    // The list owns its points: addPoint() allocates them, and points() hands out copies.
    qDeleteAll(m_points);
}

QList<QPoint> QtDrawingWidget::points() const
{
    QList<QPoint> copy;
    for (const QPoint* p : m_points)
        copy.append(*p);
    return copy;
}

void QtDrawingWidget::addPoint(const QPoint& position)
{
    if (!m_selection->contains(position))
        return;
    // From the third point on, a shape's last point is replaced: A, B, then C leaves A and C.
    if (!m_freeHand && m_points.size() > 1)
        delete m_points.takeLast();
    m_points.append(new QPoint(position));
}

QRect QtDrawingWidget::boundingRect() const
{
    if (m_points.size() < 2)
        return QRect();
    int left = m_points.first()->x();
    int right = left;
    int top = m_points.first()->y();
    int bottom = top;
    for (const QPoint* p : m_points) {
        left = qMin(left, p->x());
        right = qMax(right, p->x());
        top = qMin(top, p->y());
        bottom = qMax(bottom, p->y());
    }
    // The size is a plain difference: x from 10 to 30 gives width 20, so right() is 29.
    return QRect(left, top, right - left, bottom - top);
}

// Steps back from the tip along the line's direction, cutting fractions off towards zero. For (0,
// 0) to (100, 0) with size 15 the head is (100, 0), (85, 7), (85, -7), and the shaft narrows from
// (85, 2) and (85, -2) to a point at the start.
void drawScreenshotArrow(QPainter& painter, const QPoint& start, const QPoint& end, int size)
{
    const double l = size;
    const double a = std::atan2(double(end.y() - start.y()), double(end.x() - start.x()));
    const double c = std::cos(a);
    const double s = std::sin(a);
    const auto t = [](double v) { return int(std::trunc(v)); };
    const QPoint p1(end.x() - t(l * c + l / 2 * s), end.y() - t(l * s - l / 2 * c));
    const QPoint p2(end.x() - t(l * c - l / 2 * s), end.y() - t(l * s + l / 2 * c));
    painter.drawPolygon(QPolygon({ end, p1, p2 }));
    const int t1 = t(l * s / 3);
    const int t2 = t(l * c / 3);
    const QPoint q1(p1.x() + t1, p1.y() - t2);
    const QPoint q2(end.x() - t(t1 + (l * c - l / 2 * s)), p2.y() + t2);
    painter.drawPolygon(QPolygon({ start, q1, q2 }));
}

void QtDrawingWidget::paintEvent(QPaintEvent*)
{
    // The selection may have moved or changed size since the last paint; the origin used below has
    // to be the new one.
    if (geometry() != *m_selection)
        setGeometry(*m_selection);
    if (m_points.size() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
    QPen pen = painter.pen();
    pen.setColor(m_color);
    pen.setWidth(m_lineWidth);
    painter.setPen(pen);

    QVector<QPoint> points;
    const QPoint origin = geometry().topLeft();
    for (const QPoint* p : m_points)
        points.append(*p - origin);
    const QPoint p0 = points.at(0);
    const QPoint p1 = points.at(1);
    // Put in order, so a drag up and left works too: (50, 40) to (20, 10) gives a 30 by 30 box at
    // (20, 10).
    const QRect box(qMin(p0.x(), p1.x()), qMin(p0.y(), p1.y()), qAbs(p0.x() - p1.x()), qAbs(p0.y() - p1.y()));
    switch (m_shape) {
    case ScreenshotContext::Rectangle:
        painter.drawRect(box);
        break;
    case ScreenshotContext::Ellipse:
        painter.drawEllipse(box);
        break;
    case ScreenshotContext::Arrow:
        painter.setBrush(QBrush(m_color, Qt::SolidPattern));
        painter.setPen(QPen(m_color, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // The head grows with the line: width 3 gives size 15.
        drawScreenshotArrow(painter, p0, p1, 5 * m_lineWidth);
        break;
    case ScreenshotContext::Brush:
        painter.setBrush(QBrush(m_color, Qt::SolidPattern));
        for (int i = 1; i < points.size(); ++i)
            painter.drawLine(points.at(i - 1), points.at(i));
        break;
    default:
        break;
    }
}
