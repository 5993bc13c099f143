#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

// Follows the cursor while no region is chosen: a zoomed view of the desktop
// around it, the size of the window under it and the colour of its pixel.
class QtMagnifier final : public QWidget
{
    Q_OBJECT

public:
    QtMagnifier(std::shared_ptr<QPixmap> capture, QWidget* parent);

    void setSizeReadout(const QSize& size);
    QSize sizeReadout() const { return m_readout; }
    // Places itself below and right of the point, or on the other side
    // where the parent's edge is too near.
    void moveToCursor(const QPoint& position);
    QPoint cursorPoint() const { return m_point; }
    // Maps a rectangle of the parent to the capture's pixels; without one
    // they are the same.
    using PixelMap = std::function<QRect(const QRect&)>;
    void setPixelMap(PixelMap map) { m_toPixels = std::move(map); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<QPixmap> m_capture;
    // Read for the colour under the cursor; converted once.
    QImage m_captureImage;
    QSize m_readout;
    int m_zoomWidth = 122;
    int m_zoomHeight = 90;
    QPoint m_point;
    PixelMap m_toPixels;
};
