#pragma once

#include "QtDrawingWidget.h"

#include <QImage>
#include <QRgb>
#include <QVector>

#include <memory>
#include <vector>

// Block edge in pixels for a blur value of 0 to 99 (4 to 20).
int mosaicBlockSize(int blur);
// The mean of the red, green and blue of the image's pixels inside rect, as
// an opaque colour; opaque black for an empty area.
QRgb averageBlockColor(const QImage& image, const QRect& rect);

// The pixelation brush: every pixel the disc-shaped brush covers takes the
// mean colour of its block of the picture below. The layer covers the whole
// capture and paints only inside the selection; the block size follows the
// palette's blur slider for every pixel painted so far.
class QtMosaicWidget final : public QtDrawingWidget
{
    Q_OBJECT

public:
    // Appends itself to the context's layers.
    explicit QtMosaicWidget(ScreenshotContext* context);

    void addPoint(const QPoint& position) override;
    // True when the blur or the layers below changed since the last time.
    bool updateBlockColors();
    std::shared_ptr<QImage> buildSourceImage(int count) const;
    int countLayersBelow() const;

    int blockSize() const { return m_blockSize; }
    QImage mosaicImage() const { return m_image; }
    int paintedCount() const { return m_painted.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb blockColor(int x, int y) const;
    void paintPixel(int x, int y);

    ScreenshotContext* m_context;
    QImage m_image;
    // Every pixel the brush covered, once, and a mask to find them fast.
    QVector<QPoint> m_painted;
    std::vector<bool> m_paintedMask;
    std::shared_ptr<QVector<QRgb>> m_blockColors;
    int m_blockColumns = 0;
    int m_blockSize = 0;
    int m_layersBelow = -1;
};
