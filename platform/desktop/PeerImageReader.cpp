#include "PeerImageReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstring>

namespace {

constexpr int kSniffBytes = 16;

bool startsWith(const QByteArray& head, const char* magic, int length, int at = 0)
{
    return head.size() >= at + length && memcmp(head.constData() + at, magic, size_t(length)) == 0;
}

// Resource pictures are the program's own; only they may be SVG or XPM.
bool isOwnResource(const QString& path)
{
    return path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:/"));
}

// The size a picture of this size is decoded at to fit the box.
void fitAtDecode(QImageReader& reader, const QSize& claimed, const QSize& box)
{
    if (box.isValid() && !box.isEmpty() && (claimed.width() > box.width() || claimed.height() > box.height())) {
        // Never below one pixel a side, whatever the proportions.
        reader.setScaledSize(claimed.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
}

} // namespace

QByteArray PeerImageReader::rasterFormat(QIODevice* device)
{
    if (!device)
        return QByteArray();
    const QByteArray head = device->peek(kSniffBytes);
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return QByteArrayLiteral("png");
    if (startsWith(head, "\xFF\xD8\xFF", 3))
        return QByteArrayLiteral("jpeg");
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6))
        return QByteArrayLiteral("gif");
    if (startsWith(head, "BM", 2) && head.size() >= 14)
        return QByteArrayLiteral("bmp");
    if (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8))
        return QByteArrayLiteral("webp");
    return QByteArray();
}

QSize PeerImageReader::claimedSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray format = rasterFormat(&file);
    if (format.isEmpty())
        return QSize();
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

QImage PeerImageReader::read(const QString& path, const QSize& box, qint64 maxPixels)
{
    if (path.isEmpty())
        return QImage();
    if (isOwnResource(path)) {
        QImageReader reader(path);
        fitAtDecode(reader, reader.size(), box);
        return reader.read();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read(&file, box, maxPixels);
}

QImage PeerImageReader::read(QIODevice* device, const QSize& box, qint64 maxPixels)
{
    const QByteArray format = rasterFormat(device);
    if (format.isEmpty())
        return QImage();
    QImageReader reader(device, format);
    // The sniffed format only: no plug-in may claim the content.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.isEmpty())
        return QImage();
    if (qint64(claimed.width()) * claimed.height() > maxPixels)
        return QImage();
    fitAtDecode(reader, claimed, box);
    return reader.read();
}
