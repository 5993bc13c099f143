/*
 * Paints a pixelated trail over the capture. Each pointer position is widened to a disc and joined
 * to the one before it, and every newly covered pixel is copied from a table holding one mean
 * colour per block. The table is built from the desktop and the non-mosaic layers below, and is
 * keyed by block size and the number of those layers. Painting checks that key first and recolours
 * all recorded pixels when it has changed, so a stroke follows the blur slider afterwards.
 */
#include "QtMosaicWidget.h"

#include "QtPaletteWidget.h"
#include "ScreenshotContext.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointF>
#include <QRectF>


namespace {

Q_LOGGING_CATEGORY(lcMosaic, "screenshot.mosaic")

int blurValueOf(const ScreenshotContext* context)
{
    // Without a palette the blur is 50, which is also the slider's starting value.
    const QtPaletteWidget* palette = context->palette();
    return palette ? palette->blurValue() : 50;
}

} // namespace

int mosaicBlockSize(int blur)
{
    // The cast drops the fraction. Blur 50 gives 51 * 0.16 + 4 = 12.16, so blocks of 12; blur 0
    // gives 4 and blur 99 gives 20.
    return int((blur + 1) * 16.0 / 100.0 + 4.0);
}

QRgb averageBlockColor(const QImage& image, const QRect& rect)
{
    // Blocks at the right and bottom edges reach past the image. Clipping makes the mean count
    // only pixels that exist, and n below 1 catches an empty overlap before the division.
    const QRect clipped = rect.intersected(image.rect());
    const qint64 n = qint64(clipped.width()) * clipped.height();
    if (n < 1)
        return qRgba(0, 0, 0, 255);
    // Both 32-bit formats can be read as QRgb rows directly. Other formats are converted as a
    // whole image on each call, so a caller that loops over blocks should pass a 32-bit image, as
    // updateBlockColors does.
    const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    quint64 red = 0;
    quint64 green = 0;
    quint64 blue = 0;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            red += uint(qRed(line[x]));
            green += uint(qGreen(line[x]));
            blue += uint(qBlue(line[x]));
        }
    }
    return qRgba(int(red / quint64(n)), int(green / quint64(n)), int(blue / quint64(n)), 255);
}

QtMosaicWidget::QtMosaicWidget(ScreenshotContext* context)
    : QtDrawingWidget(context)
    , m_context(context)
{
    m_freeHand = true;
    m_image = QImage(context->areaSize(), QImage::Format_ARGB32);
    m_image.fill(Qt::transparent);
    // One flag per pixel, row after row, in the same order that paintPixel and addPoint use to
    // index it. It must keep the size of m_image.
    m_paintedMask.assign(size_t(qMax(0, m_image.width())) * size_t(qMax(0, m_image.height())), false);
    setGeometry(m_image.rect());
    // Must come before updateBlockColors: the layers below are found by this widget's place in the
    // list, and a widget that is not in it would count none.
    context->layers()->append(this);
    updateBlockColors();
}

int QtMosaicWidget::countLayersBelow() const
{
    const auto layers = m_context->layers();
    const int index = layers->indexOf(const_cast<QtMosaicWidget*>(this));
    int count = 0;
    for (int i = 0; i < index; ++i) {
        // Other mosaic layers are left out here and in buildSourceImage alike, so adding one below
        // does not cause a rebuild.
        if (!qobject_cast<QtMosaicWidget*>(layers->at(i)))
            ++count;
    }
    return count;
}

std::shared_ptr<QImage> QtMosaicWidget::buildSourceImage(int count) const
{
    QElapsedTimer timer;
    timer.start();
    auto source = std::make_shared<QImage>(m_image.size(), QImage::Format_ARGB32);
    source->fill(Qt::transparent);
    QPainter painter(source.get());
    // The desktop goes first as the base, with pixelsOf giving the part of the pixmap that
    // corresponds to the area.
    painter.drawPixmap(source->rect(), *m_context->desktopPixmap(), m_context->pixelsOf(source->rect()));
    const auto layers = m_context->layers();
    for (QWidget* layer : *layers) {
        // Stopping here keeps this layer and those above it out of the source. It also means that
        // a rebuild from paintEvent never grabs the widget being painted.
        if (layer == this)
            break;
        if (layer && !qobject_cast<QtMosaicWidget*>(layer))
            painter.drawPixmap(layer->geometry(), layer->grab());
    }
    painter.end();
    qCDebug(lcMosaic) << "get pixmap:" << timer.elapsed() << "layers below" << count;
    return source;
}

bool QtMosaicWidget::updateBlockColors()
{
    QElapsedTimer timer;
    timer.start();
    const int count = countLayersBelow();
    const int block = mosaicBlockSize(blurValueOf(m_context));
    // The members start at 0 and -1, values that neither a block size nor a count takes here, so
    // the first call always builds the table.
    if (block == m_blockSize && count == m_layersBelow)
        return false;
    m_blockSize = block;
    m_layersBelow = count;
    const std::shared_ptr<QImage> source = buildSourceImage(count);
    // The extra column and row hold the partial blocks at the edges. A width of 100 with blocks of
    // 12 gives 8 + 1 = 9 columns, the last starting at x 96. When the width divides evenly the
    // extra column stays 0 and is not looked up for pixels of the image.
    const int columns = source->width() / block + 1;
    const int rows = source->height() / block + 1;
    auto colors = std::make_shared<QVector<QRgb>>(columns * rows, 0);
    for (int x = 0; x < source->width(); x += block) {
        for (int y = 0; y < source->height(); y += block)
            (*colors)[(y / block) * columns + x / block] = averageBlockColor(*source, QRect(x, y, block, block));
    }
    m_blockColors = colors;
    m_blockColumns = columns;
    qCDebug(lcMosaic) << "compute rgbs:" << timer.elapsed();
    return true;
}

QRgb QtMosaicWidget::blockColor(int x, int y) const
{
    if (!m_blockColors || m_blockSize <= 0)
        return 0;
    // The same row-by-row index with which updateBlockColors fills the table; the column count and
    // block size have to change together with it.
    const int index = (y / m_blockSize) * m_blockColumns + x / m_blockSize;
    return index >= 0 && index < m_blockColors->size() ? m_blockColors->at(index) : 0;
}

void QtMosaicWidget::paintPixel(int x, int y)
{
    // There is no bounds check, so the caller must pass a pixel inside m_image. The mask keeps
    // m_painted free of duplicates when dabs overlap.
    const size_t bit = size_t(y) * size_t(m_image.width()) + size_t(x);
    if (m_paintedMask[bit])
        return;
    m_paintedMask[bit] = true;
    m_painted.append(QPoint(x, y));
    m_image.setPixel(x, y, blockColor(x, y));
}

void QtMosaicWidget::addPoint(const QPoint& position)
{
    const QRect selection = *m_selection;
    if (!selection.contains(position))
        return;
    QElapsedTimer timer;
    timer.start();
    // Stored before the joining step, which is why the previous point is at size() - 2.
    m_points.append(new QPoint(position));
    QVector<QPointF> centres { QPointF(position) };
    if (m_points.size() > 1) {
        const QPoint previous = *m_points.at(m_points.size() - 2);
        const int dx = position.x() - previous.x();
        const int dy = position.y() - previous.y();
        // The longer axis sets the number of steps, so neighbouring centres are at most one pixel
        // apart on each axis and a fast stroke has no gaps. From (10,10) to (14,12) there are 4
        // steps: (10,10), (11,10.5), (12,11) and (13,11.5), with (14,12) already in the list.
        const int steps = qMax(qAbs(dx), qAbs(dy));
        if (steps > 1) {
            for (int i = 0; i < steps; ++i)
                centres.append(QPointF(previous.x() + double(i) * dx / steps, previous.y() + double(i) * dy / steps));
            qCDebug(lcMosaic) << "interpolation: "
                              << "start-" << previous << " end-" << position << " steps-" << steps << timer.elapsed();
        }
    }
    const QtPaletteWidget* palette = m_context->palette();
    const int r = palette ? palette->mosaicRadius() : 9;
    // Dabs stay inside the selection and the capture.
    const QRect area = selection.intersected(m_image.rect());
    const double r2 = double(r) * r;
    const int width = m_image.width();
    for (const QPointF& c : centres) {
        const QRectF square = QRectF(c.x() - r - 1, c.y() - r - 1, 2 * r + 2, 2 * r + 2).intersected(QRectF(area));
        for (int x = int(square.left()); x <= square.right(); ++x) {
            for (int y = int(square.top()); y <= square.bottom(); ++y) {
                // The right and bottom of a QRectF lie one past the last pixel, so the loops can
                // step outside the area. The contains test has to come first because it also
                // guards the index into the mask.
                if (!area.contains(x, y) || m_paintedMask[size_t(y) * size_t(width) + size_t(x)])
                    continue;
                // Within the disc: the squared distance spares a root per pixel.
                if ((c.x() - x) * (c.x() - x) + (c.y() - y) * (c.y() - y) <= r2)
                    paintPixel(x, y);
            }
        }
    }
    qCDebug(lcMosaic) << "probe:" << timer.elapsed();
}

void QtMosaicWidget::paintEvent(QPaintEvent*)
{
    // A new block size or layer count makes the colours already in m_image stale. The recorded
    // pixels are enough to repaint them all without replaying the stroke.
    if (updateBlockColors()) {
        m_image.fill(Qt::transparent);
        for (const QPoint& p : qAsConst(m_painted))
            m_image.setPixel(p.x(), p.y(), blockColor(p.x(), p.y()));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::transparent);
    const QRect selection = *m_selection;
    // Widget and image share coordinates, so one rectangle serves as target and source. Pixels
    // painted under an earlier selection stay in m_image but show only where the present one
    // covers them.
    painter.drawImage(selection, m_image, selection);
}
