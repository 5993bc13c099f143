#include "GraphicsWarmUp.h"

#include <QGuiApplication>
#include <QString>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <thread>

namespace {

// Not a std::thread object of static lifetime: an exit while it runs must not
// end in std::terminate.
std::thread* g_thread = nullptr;
// Written by the thread, read after joining it.
Display* g_display = nullptr;

} // namespace

namespace GraphicsWarmUp {

void start()
{
    if (g_thread || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    g_thread = new std::thread([] {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        // Asking for the frame-buffer configurations sets up the display's
        // GLX screens, which loads the driver.
        int count = 0;
        if (GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count))
            XFree(configs);
        g_display = display;
    });
}

void finish()
{
    if (!g_thread || !g_thread->joinable())
        return;
    g_thread->join();
    if (g_display) {
        XCloseDisplay(g_display);
        g_display = nullptr;
    }
}

} // namespace GraphicsWarmUp
