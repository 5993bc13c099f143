/*
 * Emits sgWheelEvent ahead of the base handler, so directly connected slots still see the old
 * scroll position.
 */
#include "HVScrollArea.h"

HVScrollArea::HVScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
}

void HVScrollArea::wheelEvent(QWheelEvent* event)
{
    emit sgWheelEvent();
    QScrollArea::wheelEvent(event);
}
