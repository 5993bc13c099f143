#include "SelectImageRectState.h"

#include "QtScreenshot.h"
#include "ScreenshotContext.h"
#include "TopLevelWindows.h"

#include <QMouseEvent>

SelectImageRectState::SelectImageRectState(ScreenshotContext* context)
    : m_context(context)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        m_context->hoverRect()->setRect(0, 0, -1, -1);
        if (QtScreenshot* window = m_context->window())
            window->repaint();
    });
}

void SelectImageRectState::lookUpHover(const QPoint& position)
{
    // Desktop windows are listed on the virtual desktop, in logical pixels.
    const QtScreenshot* window = m_context->window();
    const QPoint origin = window ? window->geometry().topLeft() : QPoint();
    const QPoint at = position + origin;
    QRect found = findTopLevelWindowRect(at.x(), at.y(), false);
    if (found.isValid())
        found.translate(-origin);
    *m_context->hoverRect() = found;
}

void SelectImageRectState::mousePress(QMouseEvent*)
{
    m_timer.start();
}

void SelectImageRectState::mouseMove(QMouseEvent* event)
{
    m_timer.stop();
    const QPoint p = event->pos();
    if (!(event->buttons() & Qt::LeftButton)) {
        lookUpHover(p);
        return;
    }
    const QPoint press = m_context->pressPoint();
    m_context->selection()->setRect(
        qMin(p.x(), press.x()), qMin(p.y(), press.y()), qAbs(p.x() - press.x()), qAbs(p.y() - press.y()));
}

void SelectImageRectState::mouseRelease(QMouseEvent* event)
{
    m_timer.stop();
    if (m_context->selection()->isValid()) {
        m_context->switchState(ScreenshotContext::MoveRect);
    } else if (m_context->hoverRect()->isValid()) {
        *m_context->selection() = *m_context->hoverRect();
        m_context->switchState(ScreenshotContext::MoveRect);
    } else {
        lookUpHover(event->pos());
    }
}
