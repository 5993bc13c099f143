#include "DesktopGrabber.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

DesktopGrabber& installedGrabber()
{
    static DesktopGrabber grabber;
    return grabber;
}

} // namespace

void setDesktopGrabber(DesktopGrabber grabber)
{
    installedGrabber() = std::move(grabber);
}

QPixmap grabDesktop()
{
    if (const DesktopGrabber& grabber = installedGrabber())
        return grabber();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QPixmap();
    const QRect desktop = screen->virtualGeometry();
    return screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height());
}
