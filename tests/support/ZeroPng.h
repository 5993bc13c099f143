#pragma once

#include <QByteArray>
#include <QSize>
#include <QVector>

#include <zlib.h>

// PNGs whose pixels are all zero, made without holding their pixels: their
// data is a zlib stream of zero bytes, a kilobyte or so per megabyte, so a
// file of a few hundred kilobytes can claim a picture of gigabytes. Link
// ZLIB::ZLIB.

// A zlib stream of `count` zero bytes.
inline QByteArray zlibZeros(qint64 count)
{
    constexpr int kSegment = 1 << 20;
    // A megabyte of zeros compressed alone and flushed to a byte boundary:
    // copies of it one after another decode as one stream.
    const auto segment = [](int size) {
        z_stream z {};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        QByteArray in(size, '\0');
        QByteArray out(int(deflateBound(&z, uLong(size))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(size);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.resize(int(z.total_out));
        deflateEnd(&z);
        return out;
    };
    QByteArray stream("\x78\x01", 2);
    const QByteArray whole = segment(kSegment);
    for (qint64 left = count / kSegment; left > 0; --left)
        stream += whole;
    if (count % kSegment)
        stream += segment(int(count % kSegment));
    // An empty last block, then the checksum: a stays 1, b adds 1 a byte.
    stream += QByteArray("\x03\x00", 2);
    const quint32 adler = (quint32(count % 65521) << 16) | 1u;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char((adler >> shift) & 0xFF);
    return stream;
}

// The bytes of a PNG's pixel rows, filter bytes included, pass by pass when
// interlaced.
inline qint64 pngRawBytes(const QSize& size, int depth, int colour, bool interlaced)
{
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const qint64 bits = qint64(depth) * channels;
    const auto rows = [bits](qint64 width, qint64 height) {
        return width > 0 && height > 0 ? height * (1 + (width * bits + 7) / 8) : 0;
    };
    if (!interlaced)
        return rows(size.width(), size.height());
    static const int kPasses[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 },
        { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    qint64 total = 0;
    for (const auto& pass : kPasses) {
        total += rows((size.width() - pass[0] + pass[2] - 1) / pass[2], (size.height() - pass[1] + pass[3] - 1) / pass[3]);
    }
    return total;
}

inline QByteArray pngChunkOf(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((length >> shift) & 0xFF);
    chunk += QByteArray(type, 4) + data;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4)));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((crc >> shift) & 0xFF);
    return chunk;
}

// An all-zero PNG (black, or clear where it has alpha) of `depth` bits a
// channel and colour type `colour` (0 grey, 2 RGB, 3 palette, 4 grey and
// alpha, 6 RGBA), whose data goes on for `tail` zero bytes past the picture.
inline QByteArray zeroPng(const QSize& size, int depth, int colour, bool interlaced, qint64 tail = 0)
{
    QByteArray header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = char((quint32(size.width()) >> (24 - 8 * i)) & 0xFF);
        header[4 + i] = char((quint32(size.height()) >> (24 - 8 * i)) & 0xFF);
    }
    header[8] = char(depth);
    header[9] = char(colour);
    header[12] = char(interlaced ? 1 : 0);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunkOf("IHDR", header);
    if (colour == 3)
        png += pngChunkOf("PLTE", QByteArray(3, '\0'));
    png += pngChunkOf("IDAT", zlibZeros(pngRawBytes(size, depth, colour, interlaced) + tail));
    return png + pngChunkOf("IEND", QByteArray());
}
