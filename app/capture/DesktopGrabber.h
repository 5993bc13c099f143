#pragma once

#include <QPixmap>

#include <functional>

// Where the screenshot tool takes its picture of the desktop from. The
// default grabs the whole virtual desktop of the primary screen, in device
// pixels with the display's pixel ratio set; its top-left corner is the
// virtual desktop's.
using DesktopGrabber = std::function<QPixmap()>;

// An empty function restores the default.
void setDesktopGrabber(DesktopGrabber grabber);
QPixmap grabDesktop();
