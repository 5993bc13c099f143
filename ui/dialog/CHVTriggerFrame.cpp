#include "CHVTriggerFrame.h"

#include <QEvent>

CHVTriggerFrame::CHVTriggerFrame(QWidget* parent)
    : QFrame(parent, Qt::WindowFlags())
{
    setAttribute(Qt::WA_NativeWindow);
}

void CHVTriggerFrame::doClosePopup() const
{
    emit closePopup();
}

bool CHVTriggerFrame::event(QEvent* event)
{
    // A press on the window frame is reported too but still handled as usual.
    const bool result = QFrame::event(event);
    if (event->type() == QEvent::NonClientAreaMouseButtonPress)
        emit closePopup();
    return result;
}

void CHVTriggerFrame::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    emit closePopup();
}
