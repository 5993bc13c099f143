#include "CPopUpFrame.h"

#include <QEvent>
#include <QVBoxLayout>

CPopUpFrame::CPopUpFrame(QWidget* parent)
    : QFrame(parent)
{
    // A tool-tip window is placed exactly where asked and stays out of the task
    // bar; on X11 it still takes the keyboard focus when activated.
    setWindowFlags(Qt::ToolTip | Qt::WindowStaysOnTopHint);
    setWindowOpacity(0.99);
    setStyleSheet(QStringLiteral("CPopUpFrame{border:1px solid #20a0ff;background-color:#ffffff}"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void CPopUpFrame::handFocusTo(QWidget* widget)
{
    m_handingOver = isActiveWindow();
    if (widget) {
        widget->activateWindow();
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void CPopUpFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        if (m_handingOver)
            m_handingOver = false;
        else if (isVisible())
            hide();
    }
    QFrame::changeEvent(event);
}

void CPopUpFrame::setVisible(bool visible)
{
    // Hand the focus over while still mapped: once unmapped, X11 drops the focus
    // and a later request carries an older time stamp than that change.
    if (!visible && isVisible() && isActiveWindow() && m_returnFocus && m_returnFocus->isVisible())
        handFocusTo(m_returnFocus);
    QFrame::setVisible(visible);
}
