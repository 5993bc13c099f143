#pragma once

#include "DesktopGrabber.h"
#include "QtScreenshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

// A desktop whose every pixel tells where it came from: red and green are
// the position's low bytes, blue is always 128 (no annotation uses it).
inline QRgb desktopPixel(int x, int y)
{
    return qRgb(x & 0xff, y & 0xff, 128);
}

inline QImage patternDesktop(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = desktopPixel(x, y);
    }
    return image;
}

inline QSize screenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// Feeds the screenshot tool the pattern desktop while it lives.
class InjectedDesktop final
{
public:
    InjectedDesktop()
    {
        const QPixmap desktop = QPixmap::fromImage(patternDesktop(screenSize()));
        setDesktopGrabber([desktop] { return desktop; });
    }
    ~InjectedDesktop() { setDesktopGrabber(nullptr); }
    InjectedDesktop(const InjectedDesktop&) = delete;
    InjectedDesktop& operator=(const InjectedDesktop&) = delete;
};

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* w, const QPoint& p)
{
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}

inline void dragTo(QWidget* w, const QPoint& p)
{
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}

inline void hover(QWidget* w, const QPoint& p)
{
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}

inline void release(QWidget* w, const QPoint& p)
{
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// A left-button drag from one point to another in a few steps.
inline void drag(QWidget* w, const QPoint& from, const QPoint& to)
{
    press(w, from);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
        dragTo(w, from + (to - from) * i / steps);
    release(w, to);
}
