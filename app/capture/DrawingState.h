#pragma once

#include "IOperatingState.h"

#include <QPoint>

class QtDrawingWidget;
class ScreenshotContext;

// The rectangle, ellipse, arrow and brush tools: each drag inside the
// selection makes one drawing layer.
class DrawingState final : public IOperatingState
{
public:
    explicit DrawingState(ScreenshotContext* context)
        : m_context(context)
    {
    }

    void mousePress(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void reset() override;
    QCursor cursor() override;

private:
    ScreenshotContext* m_context;
    QtDrawingWidget* m_layer = nullptr;
    QPoint m_pressPosition;
};
