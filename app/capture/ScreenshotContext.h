#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <memory>

class IOperatingState;
class QtPaletteWidget;
class QtScreenshot;
class QWidget;

// The state of one screenshot, shared by the window, its states, tool bar
// and layers. Rectangles are window coordinates (logical pixels); the desktop
// picture is in device pixels and starts at the virtual desktop's corner, and
// pixelsOf is the one place that maps between the two.
class ScreenshotContext final
{
public:
    // State numbers; also the tool bar's button ids and the layers' shapes.
    enum State { SelectRect = 0, MoveRect = 1, Rectangle = 2, Ellipse = 3, Arrow = 4, Brush = 5, Mosaic = 6, Text = 7 };

    // Takes the picture of the desktop.
    explicit ScreenshotContext(QtScreenshot* window);
    ScreenshotContext(const ScreenshotContext&) = delete;
    ScreenshotContext& operator=(const ScreenshotContext&) = delete;
    ~ScreenshotContext();

    int currentStateId() const { return m_state; }
    // Leaves the current state and enters the given one, even when both are
    // the same object.
    void switchState(int number);
    std::shared_ptr<IOperatingState> currentState() const { return m_states.value(m_state); }
    std::shared_ptr<IOperatingState> state(int number) const { return m_states.value(number); }

    std::shared_ptr<QList<QWidget*>> layers() const { return m_layers; }
    QtScreenshot* window() const { return m_window; }
    std::shared_ptr<QRect> selection() const { return m_selection; }
    std::shared_ptr<QRect> hoverRect() const { return m_hoverRect; }
    std::shared_ptr<QPixmap> desktopPixmap() const { return m_desktop; }
    std::shared_ptr<QPixmap> result() const { return m_result; }

    QtPaletteWidget* palette() const { return m_palette; }
    void setPalette(QtPaletteWidget* palette) { m_palette = palette; }

    QPoint pressPoint() const { return m_pressPoint; }
    QPoint selectionOrigin() const { return m_selectionOrigin; }
    // Also keeps where the selection's top-left corner was at the press.
    void setPressPoint(const QPoint& point);

    // Where a rectangle of the window lies in the desktop picture.
    QRect pixelsOf(const QRect& windowRect) const;
    // The window's area (logical pixels): the desktop's when there is no window.
    QSize areaSize() const;

    // The desktop with every layer on top, cut to the selection, at the
    // display's real pixel size.
    QPixmap compose() const;
    void finish();
    void undo();

private:
    int m_state = 0;
    QMap<int, std::shared_ptr<IOperatingState>> m_states;
    std::shared_ptr<QList<QWidget*>> m_layers;
    QtScreenshot* m_window = nullptr;
    std::shared_ptr<QRect> m_selection;
    std::shared_ptr<QRect> m_hoverRect;
    QPoint m_pressPoint;
    QPoint m_selectionOrigin;
    QtPaletteWidget* m_palette = nullptr;
    std::shared_ptr<QPixmap> m_desktop;
    // The desktop picture's top-left corner on the virtual desktop.
    QPoint m_desktopOrigin;
    std::shared_ptr<QPixmap> m_result;
};
