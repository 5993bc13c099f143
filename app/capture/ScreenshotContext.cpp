#include "ScreenshotContext.h"

#include "AddMosaicState.h"
#include "AddTextState.h"
#include "DesktopGrabber.h"
#include "DrawingState.h"
#include "MoveImageRectState.h"
#include "QtScreenshot.h"
#include "QtTextWidget.h"
#include "SelectImageRectState.h"

#include <QPainter>
#include <QWidget>

ScreenshotContext::ScreenshotContext(QtScreenshot* window)
    : m_layers(std::make_shared<QList<QWidget*>>())
    , m_window(window)
    , m_selection(std::make_shared<QRect>())
    , m_hoverRect(std::make_shared<QRect>())
{
    m_states.insert(SelectRect, std::make_shared<SelectImageRectState>(this));
    m_states.insert(MoveRect, std::make_shared<MoveImageRectState>(this));
    const auto drawing = std::make_shared<DrawingState>(this);
    for (int number : { Rectangle, Arrow, Ellipse, Brush })
        m_states.insert(number, drawing);
    m_states.insert(Mosaic, std::make_shared<AddMosaicState>(this));
    m_states.insert(Text, std::make_shared<AddTextState>(this));
    m_desktop = std::make_shared<QPixmap>(grabDesktop());
}

ScreenshotContext::~ScreenshotContext() = default;

void ScreenshotContext::switchState(int number)
{
    if (const auto old = currentState())
        old->leave();
    m_state = number;
    if (const auto entered = currentState())
        entered->enter();
}

void ScreenshotContext::setPressPoint(const QPoint& point)
{
    m_pressPoint = point;
    m_selectionOrigin = m_selection->topLeft();
}

QPixmap ScreenshotContext::compose() const
{
    QPixmap canvas(m_desktop->size());
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.drawPixmap(canvas.rect(), *m_desktop);
        for (QWidget* layer : *m_layers) {
            if (auto* text = qobject_cast<QtTextWidget*>(layer))
                painter.drawPixmap(text->geometry(), text->grabText());
            else if (layer)
                painter.drawPixmap(layer->geometry(), layer->grab());
        }
    }
    return canvas.copy(*m_selection);
}

void ScreenshotContext::finish()
{
    m_result = std::make_shared<QPixmap>(compose());
}

void ScreenshotContext::undo()
{
    if (m_state == SelectRect)
        return;
    if (m_state == MoveRect) {
        switchState(SelectRect);
        m_hoverRect->setRect(0, 0, 0, 0);
        m_selection->setRect(0, 0, 0, 0);
    } else {
        if (const auto current = currentState())
            current->reset();
        if (!m_layers->isEmpty() && m_layers->last()) {
            QWidget* layer = m_layers->takeLast();
            layer->setParent(nullptr);
            layer->deleteLater();
        }
        if (m_layers->isEmpty())
            switchState(MoveRect);
    }
    if (m_window)
        m_window->update();
}
