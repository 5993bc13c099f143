#pragma once

#include "HVShadow.h"

class QWidget;

// The drop shadow of the program's main windows: made once the window has its
// native handle, refreshed only after that.
class MainWindowShadow
{
public:
    // Darkness 50, sharpness 20, 10 pixels wide, 2 pixels lower than the window.
    void create(QWidget* window);
    void update();

private:
    HVShadow m_shadow;
};
