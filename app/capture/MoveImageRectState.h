#pragma once

#include "IOperatingState.h"

class ScreenshotContext;

// Region chosen: dragging inside it moves it; its edges belong to the
// resize extender.
class MoveImageRectState final : public IOperatingState
{
public:
    explicit MoveImageRectState(ScreenshotContext* context)
        : m_context(context)
    {
    }

    void mouseMove(QMouseEvent* event) override;
    QCursor cursor() override { return QCursor(Qt::SizeAllCursor); }

private:
    ScreenshotContext* m_context;
};
