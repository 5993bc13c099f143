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

// image as a JPEG of that quality (-1: the writer's default), as a camera
// (baseline) or an editor saving for the web (progressive, its default
// scans) writes it.
inline QByteArray jpegOf(const QImage& image, int quality = -1, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A progressive JPEG of image with `scans` scans: its last scan, a refinement
// the decoder takes again with a warning, repeated.
inline QByteArray progressiveJpeg(const QImage& image, int scans)
{
    const QByteArray bytes = jpegOf(image, -1, true);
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

// The CRC-32 a PNG chunk carries over its type and data.
inline quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG's bytes with its header chunk (after the signature: length, "IHDR",
// width, height) claiming size, its checksum made right: what a reader
// learns from the header alone.
inline QByteArray pngClaimingSize(QByteArray png, const QSize& size)
{
    const auto put = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    put(16, quint32(size.width()));
    put(20, quint32(size.height()));
    put(29, crc32Of(png.mid(12, 17)));
    return png;
}
