/*
 * Shifts the shared selection rectangle in place by the drag's distance from the press point, so
 * its other holders see the move.
 */
#include "MoveImageRectState.h"

#include "ScreenshotContext.h"

#include <QMouseEvent>

void MoveImageRectState::mouseMove(QMouseEvent* event)
{
    const std::shared_ptr<QRect> selection = m_context->selection();
    if (!(event->buttons() & Qt::LeftButton) || !selection->contains(event->pos()))
        return;
    selection->moveTopLeft(m_context->selectionOrigin() + (event->pos() - m_context->pressPoint()));
}
