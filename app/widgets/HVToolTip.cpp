/*
 * Draws a translucent bubble with an arrow and places it so that the arrow touches a given point.
 * Every setter goes through adjustTipSize, which fixes the widget's size from text, font,
 * direction and width limit. showAt and paintEvent both work from that size, so the tip should be
 * configured before showAt: a later change resizes it without moving it back to the point.
 */
#include "HVToolTip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

HVToolTip::HVToolTip(int direction, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_direction(direction)
    , m_text(text)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Leaves the area beside the arrow and outside the rounded corners see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    m_font.setFamily(QStringLiteral("微软雅黑"));
    m_font.setPixelSize(12);
    setFixedSize(60, 30);
    adjustTipSize();
}

void HVToolTip::setDirection(int direction)
{
    m_direction = direction;
    adjustTipSize();
}

void HVToolTip::setTipFont(const QFont& font)
{
    m_font = font;
    adjustTipSize();
}

void HVToolTip::setTipText(const QString& text)
{
    m_text = text;
    adjustTipSize();
}

void HVToolTip::setMaxWidth(int width)
{
    m_maxWidth = qMax(width, 100);
    adjustTipSize();
}

void HVToolTip::adjustTipSize()
{
    const QFontMetrics metrics(m_font);
    int width = metrics.horizontalAdvance(m_text);
    int height = metrics.height();
    if (width > m_maxWidth) {
        // Rounds up to whole lines: text 650 wide with a limit of 300 gives (650 + 299) / 300 = 3
        // lines.
        const int lines = (width + m_maxWidth - 1) / m_maxWidth;
        width = m_maxWidth;
        height = lines * metrics.height();
    }
    // The arrow takes its length from the height when it is at the top or bottom, and from the
    // width when it is at a side. paintEvent must cut off the same strip.
    switch (m_direction) {
    case Top:
    case Bottom:
        width += 2 * m_hPadding;
        height += m_arrowLength + 2 * m_vPadding;
        break;
    case Left:
    case Right:
        width += m_arrowLength + 2 * m_hPadding;
        height += 2 * m_vPadding;
        break;
    default:
        break;
    }
    setFixedSize(width, height);
}

void HVToolTip::showAt(int x, int y)
{
    const int w = width();
    const int h = height();
    // The offsets put the arrow tip drawn by paintEvent on (x, y). For Left that tip is at (0, h /
    // 2) inside the widget, so the window moves up by h / 2.
    switch (m_direction) {
    case Left:
        move(x, y - h / 2);
        break;
    case Top:
        move(x - w / 2, y);
        break;
    case Right:
        move(x - w, y - h / 2);
        break;
    case Bottom:
        move(x - w / 2, y - h);
        break;
    default:
        move(0, 0);
        break;
    }
    show();
}

void HVToolTip::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const int a = m_arrowLength;
    QRect body;
    QPolygon arrow;
    switch (m_direction) {
    case Left:
        body = QRect(a, 0, w - a, h);
        // With a = 6 and h = 30 the corners are (6, 9), (0, 15) and (6, 21): the base lies on the
        // body's edge and the tip on the widget's edge.
        arrow << QPoint(a, h / 2 - a) << QPoint(0, h / 2) << QPoint(a, h / 2 + a);
        break;
    case Top:
        body = QRect(0, a, w, h - a);
        arrow << QPoint(w / 2 - a, a) << QPoint(w / 2, 0) << QPoint(w / 2 + a, a);
        break;
    case Right:
        body = QRect(0, 0, w - a, h);
        arrow << QPoint(w - a, h / 2 - a) << QPoint(w, h / 2) << QPoint(w - a, h / 2 + a);
        break;
    case Bottom:
        body = QRect(0, 0, w, h - a);
        arrow << QPoint(w / 2 - a, h - a) << QPoint(w / 2, h) << QPoint(w / 2 + a, h - a);
        break;
    default:
        // An unknown direction paints nothing.
        return;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would show as a line where the arrow meets the body.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 175));
    painter.drawRoundedRect(body, 3, 3);
    painter.drawPolygon(arrow);

    painter.setPen(Qt::white);
    painter.setFont(m_font);
    // Takes off the padding that adjustTipSize added, which leaves the measured text area.
    const QRect textRect = body.adjusted(m_hPadding, m_vPadding, -m_hPadding, -m_vPadding);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
}
