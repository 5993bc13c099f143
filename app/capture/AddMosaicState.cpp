/*
 * Turns each drag into one mosaic layer: a press inside the selection creates it, moves feed it
 * points, and the release lets go of it. A non-null m_layer means a drag is under way.
 */
#include "AddMosaicState.h"

#include "QtMosaicWidget.h"
#include "QtPaletteWidget.h"
#include "ScreenshotContext.h"
#include "ScreenshotCursors.h"

#include <QMouseEvent>

void AddMosaicState::mousePress(QMouseEvent* event)
{
    // The m_layer test keeps a second button pressed during a drag from starting another layer.
    if (event->buttons() == Qt::NoButton || !m_context->selection()->contains(event->pos()) || m_layer)
        return;
    m_layer = new QtMosaicWidget(m_context);
    m_layer->addPoint(event->pos());
    m_layer->show();
}

void AddMosaicState::mouseMove(QMouseEvent* event)
{
    // Points outside the selection are skipped, but the drag goes on if the pointer returns.
    if (event->buttons() == Qt::NoButton || !m_context->selection()->contains(event->pos()) || !m_layer)
        return;
    m_layer->addPoint(event->pos());
}

void AddMosaicState::mouseRelease(QMouseEvent*)
{
    // Only the pointer is cleared; the widget is not deleted here.
    m_layer = nullptr;
}

void AddMosaicState::reset()
{
    m_layer = nullptr;
}

QCursor AddMosaicState::cursor()
{
    const QtPaletteWidget* palette = m_context->palette();
    return circleCursor(palette ? palette->mosaicRadius() : 9);
}
