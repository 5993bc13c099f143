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
    QPixmap picture = screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height());
    // Device pixels under a scaled display: the ratio says how many a logical
    // pixel has, whether or not the platform set it.
    if (!picture.isNull() && desktop.width() > 0 && qFuzzyCompare(picture.devicePixelRatio(), 1.0)
        && picture.width() != desktop.width())
        picture.setDevicePixelRatio(qreal(picture.width()) / desktop.width());
    return picture;
}
