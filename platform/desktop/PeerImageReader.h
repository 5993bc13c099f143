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
// header claims is read here, not by Qt's decoders, and checked before any
// pixel is decoded (a GIF's logical screen included); the picture is scaled
// down at decode to fit the box, and what comes out is checked again. A PNG
// reaches the decoder without its text and other extra chunks, a JPEG with
// more scans than any encoder writes is refused: a few bytes claiming a huge
// picture cost neither gigabytes nor seconds. What the decode will hold is
// counted in bytes from the header too (bit depth, a multi-scan JPEG's
// coefficients, the decoder's own copies): a picture is decoded smaller until
// it fits kDecodeBytes, a PNG of 16 bits a channel at 8, and one that cannot
// fit is refused. Every decode holds its bytes of the process's one
// PictureDecodeBudget while it runs, waiting for them if need be: call it off
// the GUI thread.
class PeerImageReader final
{
public:
    // What the viewer shows at most; larger pictures are refused.
    static constexpr qint64 kViewerPixels = 64LL * 1000 * 1000;
    // What a preview or an avatar is made from at most.
    static constexpr qint64 kPreviewPixels = 16LL * 1000 * 1000;
    // A progressive JPEG is decoded scan by scan over the whole picture:
    // cameras write one scan, encoders and editors a few dozen at most.
    static constexpr int kMaxJpegScans = 100;
    // What one decode may hold: a 20-megapixel photo at full size.
    static constexpr qint64 kDecodeBytes = 80LL * 1024 * 1024;

    // The format the content starts with ("png", "jpeg", "gif", "bmp",
    // "webp"), or empty for anything else.
    static QByteArray rasterFormat(QIODevice* device);
    // The size the header claims; invalid when the content is not an allowed
    // picture or its header cannot be read.
    static QSize claimedSize(const QString& path);
    static QSize claimedSize(QIODevice* device);

    // The picture fitted into box (never enlarged; an invalid box keeps its
    // size) and made smaller where its decode would not fit kDecodeBytes, or
    // a null image when it is not an allowed picture, its header claims more
    // than maxPixels, its decode cannot fit kDecodeBytes, it cannot be
    // decoded, or what was decoded exceeds maxPixels or the box. Turns the
    // picture as its orientation tag says.
    static QImage read(const QString& path, const QSize& box = QSize(), qint64 maxPixels = kViewerPixels);
    static QImage read(QIODevice* device, const QSize& box = QSize(), qint64 maxPixels = kViewerPixels);
};
