/*
 * Paints straight from the context's selection and hover rectangles, read afresh at each paint. A
 * valid selection takes precedence and the hover frame is then left out.
 */
#include "QtBorderWidget.h"

#include "ScreenshotContext.h"
#include "ScreenshotCursors.h"

#include <QPainter>

QtBorderWidget::QtBorderWidget(ScreenshotContext* context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QtBorderWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect selection = *m_context->selection();
    const QRect hover = *m_context->hoverRect();
    if (selection.isValid()) {
        painter.setPen(QPen(selectionColor(), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::transparent);
        painter.drawRect(selection);
        painter.setBrush(QBrush(selectionColor(), Qt::SolidPattern));
        const int left = selection.left();
        const int top = selection.top();
        const int right = selection.right();
        const int bottom = selection.bottom();
        // Integer halves: left 10 and width 101 give midX 60, midway to right() at 110.
        const int midX = left + selection.width() / 2;
        const int midY = top + selection.height() / 2;
        // Each handle starts 2 pixels left of and above its point, so the one at (60, 10) is the 4
        // by 4 rectangle at (58, 8).
        for (const QPoint& p : { QPoint(left, top), QPoint(midX, top), QPoint(right, top), QPoint(right, midY),
                 QPoint(right, bottom), QPoint(midX, bottom), QPoint(left, bottom), QPoint(left, midY) })
            painter.drawRect(QRect(p.x() - 2, p.y() - 2, 4, 4));
    } else if (hover.isValid()) {
        painter.setPen(QPen(selectionColor(), 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(hover);
    }
}
