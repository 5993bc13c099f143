#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Decodes pictures that come from outside (peers' files, downloads, avatars).
// Only the raster formats a chat picture may be are read (PNG, JPEG, GIF, BMP,
// WebP), recognised by their content whatever the file is called; anything
// else (SVG above all, which can draw local files) is refused. The size the
// header claims is checked before any pixel is decoded, and the picture is
// scaled down at decode to fit the box, so a few bytes claiming a huge picture
// cost neither gigabytes nor seconds.
class PeerImageReader final
{
public:
    // What the viewer shows at most; larger pictures are refused.
    static constexpr qint64 kViewerPixels = 64LL * 1000 * 1000;
    // What a preview or an avatar is made from at most.
    static constexpr qint64 kPreviewPixels = 16LL * 1000 * 1000;

    // The format the content starts with ("png", "jpeg", "gif", "bmp",
    // "webp"), or empty for anything else.
    static QByteArray rasterFormat(QIODevice* device);
    // The size the header claims; invalid when the content is not an allowed
    // picture or its header cannot be read.
    static QSize claimedSize(const QString& path);

    // The picture fitted into box (never enlarged; an invalid box keeps its
    // size), or a null image when it is not an allowed picture, its header
    // claims more than maxPixels, or it cannot be decoded. Turns the picture
    // as its orientation tag says.
    static QImage read(const QString& path, const QSize& box = QSize(), qint64 maxPixels = kViewerPixels);
    static QImage read(QIODevice* device, const QSize& box = QSize(), qint64 maxPixels = kViewerPixels);
};
