#pragma once

#include "CHVTriggerFrame.h"

// The base of the program's frameless top-level windows. A click anywhere on the
// window emits closePopup(); the window operations act on the window itself by
// default so that a subclass can redirect them, for example to a docked window.
class CHVWindowBase : public CHVTriggerFrame
{
public:
    explicit CHVWindowBase(QWidget* parent = nullptr);
    ~CHVWindowBase() override;

    virtual void minimizeWindow();
    virtual void maximizeWindow();
    virtual void restoreWindow();
    virtual void closeWindow();
    virtual void smartLayout();
    // The window docked to this one, when a subclass has one.
    virtual QWidget* getAttachedWindow();
};
