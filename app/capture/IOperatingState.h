#pragma once

#include <QCursor>

class QMouseEvent;

// What mouse input does in the screenshot window depends on the tool's
// operating state; the window forwards its events to the current one.
class IOperatingState
{
public:
    virtual ~IOperatingState() = default;

    virtual void mousePress(QMouseEvent*) { }
    virtual void mouseRelease(QMouseEvent*) { }
    virtual void mouseMove(QMouseEvent*) { }
    virtual void reset() { }
    virtual void enter() { }
    virtual void leave() { }
    // Shown while the mouse is inside the selection.
    virtual QCursor cursor() = 0;
};
