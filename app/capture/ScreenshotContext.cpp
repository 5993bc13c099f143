#include "ScreenshotContext.h"

#include "AddMosaicState.h"
#include "AddTextState.h"
#include "DesktopGrabber.h"
#include "DrawingState.h"
#include "MoveImageRectState.h"
#include "QtScreenshot.h"
#include "QtTextWidget.h"
#include "SelectImageRectState.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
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
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_desktopOrigin = screen->virtualGeometry().topLeft();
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

QRect ScreenshotContext::pixelsOf(const QRect& windowRect) const
{
    const QPoint offset = m_window ? m_window->geometry().topLeft() - m_desktopOrigin : QPoint();
    const qreal ratio = m_desktop->devicePixelRatio();
    const QRect r = windowRect.translated(offset);
    return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect();
}

QSize ScreenshotContext::areaSize() const
{
    if (m_window)
        return m_window->size();
    return (QSizeF(m_desktop->size()) / m_desktop->devicePixelRatio()).toSize();
}

QPixmap ScreenshotContext::compose() const
{
    // Nothing selected: the whole window, as a cut with an empty rectangle gave.
    const QRect selection = m_selection->isEmpty() ? QRect(QPoint(0, 0), areaSize()) : *m_selection;
    const QRect pixels = pixelsOf(selection);
    QPixmap canvas(pixels.size().expandedTo(QSize(1, 1)));
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    QPixmap desktop = m_desktop->copy(pixels);
    desktop.setDevicePixelRatio(1);
    painter.drawPixmap(0, 0, desktop);
    // The layers are widgets of the window: drawn in its coordinates.
    const qreal ratio = m_desktop->devicePixelRatio();
    painter.scale(ratio, ratio);
    painter.translate(-selection.topLeft());
    for (QWidget* layer : *m_layers) {
        if (auto* text = qobject_cast<QtTextWidget*>(layer))
            painter.drawPixmap(text->geometry(), text->grabText());
        else if (layer)
            painter.drawPixmap(layer->geometry(), layer->grab());
    }
    painter.end();
    return canvas;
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
