#pragma once

// On X11 the first window Qt creates loads the system's GL driver on the GUI
// thread, whatever the window draws with; with a software driver that is a
// good part of a start. start() has a thread of its own load it through a
// connection of its own while the GUI thread builds the login window, so the
// window finds it loaded; the driver stays while either connection holds it.
namespace GraphicsWarmUp {

// After the last plugin the GUI thread loads before its first window (the
// loader is shared: a plugin loaded meanwhile would wait for the driver).
// Nothing happens outside X11 or when the thread already ran.
void start();
// Waits for the thread and closes its connection: once the first window has
// painted, and before the shutdown.
void finish();

} // namespace GraphicsWarmUp
