#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// PNGs, decoded with libpng at 8 bits a channel and, unless interlaced, scaled
// row by row as they come. The compressed data is fed in blocks and no more
// once the last row is in: libpng would otherwise inflate whatever follows
// (a small picture can carry gigabytes of zeros behind it). Only the chunks
// that make the pixels are read; texts, profiles and the rest are passed over
// unopened.
class PeerPngDecoder final
{
public:
    // Null when the file cannot be decoded or its data goes on past the
    // picture. `out` is at most the picture's size; dataEnd is where the
    // header walk found the last compressed data to end. Leaves the device
    // where it was when the decode succeeds.
    static QImage read(QIODevice* device, const QSize& size, const QSize& out, bool interlaced, qint64 dataEnd);
};
