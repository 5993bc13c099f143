#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

// The bytes of image saved in format ("png", "jpeg", "bmp", …), as a file of
// that kind would hold them.
inline QByteArray encodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A progressive JPEG of image with `scans` scans: its last scan, a refinement
// the decoder takes again with a warning, repeated.
inline QByteArray progressiveJpeg(const QImage& image, int scans)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const QByteArray sos("\xFF\xDA", 2);
    const int last = bytes.lastIndexOf(sos);
    const int end = bytes.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const int written = bytes.count(sos);
    return bytes.left(end) + bytes.mid(last, end - last).repeated(qMax(0, scans - written)) + bytes.mid(end);
}

// A baseline JPEG's bytes with its frame header claiming size (each side
// below 65536): what a reader learns from the header alone.
inline QByteArray jpegClaimingSize(QByteArray jpeg, const QSize& size)
{
    const int frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return jpeg;
    jpeg[frame + 5] = char((size.height() >> 8) & 0xFF);
    jpeg[frame + 6] = char(size.height() & 0xFF);
    jpeg[frame + 7] = char((size.width() >> 8) & 0xFF);
    jpeg[frame + 8] = char(size.width() & 0xFF);
    return jpeg;
}
