#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QIODevice;
class QThreadPool;

// Decodes pictures that come from outside (peers' files, downloads, avatars).
// Only the raster formats a chat picture may be are read (PNG, JPEG, GIF, BMP,
// WebP), recognised by their content whatever the file is called; anything
// else (SVG above all, which can draw local files) is refused. The size the
// header claims is read here, not by Qt's decoders, and checked before any
// pixel is decoded (a GIF's logical screen included); the picture is scaled
// down at decode to fit the box, and what comes out is checked again. A PNG
// reaches the decoder without its text and other extra chunks, a JPEG with
// more scans than any encoder writes is refused: a few bytes claiming a huge
// picture cost neither gigabytes nor seconds. A PNG is decoded here with
// libpng at 8 bits a channel, its texts and other extra chunks unread, and no
// compressed data is read past its last row: one whose data goes on past the
// picture is refused. What the decode will hold is counted in bytes from the
// header too (interlacing, a multi-scan JPEG's coefficients, the decoder's own
// copies): a picture is decoded smaller until it fits kDecodeBytes, and one
// that cannot fit is refused. Every decode holds its bytes of the process's
// one PictureDecodeBudget while it runs: read() waits for them, so call it off
// the GUI thread and off the global thread pool (threads() is for that);
// readLater() waits without holding a thread.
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

    // Whether read(path, box, maxPixels) refuses the picture from its header
    // alone (not an allowed picture, too many pixels, a decode that cannot
    // fit kDecodeBytes), nothing decoded. Reads the header as read() does: a
    // JPEG's scans are counted through the whole file.
    static bool refusedByItsHeader(const QString& path, const QSize& box = QSize(), qint64 maxPixels = kViewerPixels);

    // What read(path, box, maxPixels) returns, made on the reader's own
    // threads: a decode waiting for its bytes holds none of them, and one that
    // needs little of the budget (an avatar) is neither queued nor run behind
    // those that need much. Large decodes of different sources (the peers
    // the pictures came from) take turns. `done` is called once, on one of
    // those threads.
    static void readLater(const QString& path, const QSize& box, qint64 maxPixels,
        std::function<void(const QImage&)> done, const QString& source = QString());
    // Threads of the reader's own for work that calls read() and may wait
    // there for its bytes.
    static QThreadPool* threads();
    // Waits until no decode of readLater() or threads() is left, at most
    // msecs (-1: for ever); false when some are.
    static bool waitForDone(int msecs = -1);
};
