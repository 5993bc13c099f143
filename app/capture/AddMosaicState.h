#pragma once

#include "IOperatingState.h"

class QtMosaicWidget;
class ScreenshotContext;

// The mosaic tool: each drag inside the selection paints one mosaic layer.
class AddMosaicState final : public IOperatingState
{
public:
    explicit AddMosaicState(ScreenshotContext* context)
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
    QtMosaicWidget* m_layer = nullptr;
};
