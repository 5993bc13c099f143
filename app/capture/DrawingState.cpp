/*
 * Turns each drag inside the selection into one layer, made at the first move with a button held,
 * so a plain click makes none.
 */
#include "DrawingState.h"

#include "QtDrawingWidget.h"
#include "ScreenshotContext.h"
#include "ScreenshotCursors.h"

#include <QMouseEvent>

void DrawingState::mousePress(QMouseEvent* event)
{
    m_pressPosition = event->pos();
}

void DrawingState::mouseMove(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton || !m_context->selection()->contains(event->pos()))
        return;
    if (!m_layer) {
        m_layer = new QtDrawingWidget(m_context);
        m_context->layers()->append(m_layer);
        m_layer->addPoint(m_pressPosition);
        m_layer->show();
    }
    m_layer->addPoint(event->pos());
}

void DrawingState::mouseRelease(QMouseEvent*)
{
    // The context's list keeps the layer; dropping this pointer lets the next drag start another.
    m_layer = nullptr;
}

void DrawingState::reset()
{
    m_layer = nullptr;
}

QCursor DrawingState::cursor()
{
    return crosshairCursor();
}
