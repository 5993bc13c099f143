#pragma once

#include "IOperatingState.h"

#include <QTimer>

class ScreenshotContext;

// Choosing the region: a drag chooses the dragged rectangle, a click the
// top-level window under the cursor.
class SelectImageRectState final : public IOperatingState
{
public:
    explicit SelectImageRectState(ScreenshotContext* context);

    void mousePress(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    QCursor cursor() override { return QCursor(Qt::ArrowCursor); }

private:
    void lookUpHover(const QPoint& position);

    ScreenshotContext* m_context;
    // A press held still this long selects nothing on release.
    QTimer m_timer;
};
