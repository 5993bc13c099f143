#include "PeerPngDecoder.h"

#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace pngdecode {

constexpr qint64 kFeedBytes = 16 * 1024;
// Compressed data left after the last row beyond this: the stream goes on
// past the picture, and the file is refused. A stream's end and checksum
// take a few bytes.
constexpr qint64 kTailBytes = 4 * 1024;

void ignoreWarning(png_structp, png_const_charp) {}

void stopDecode(png_structp png, png_const_charp)
{
    longjmp(png_jmpbuf(png), 1);
}

// Scales rows of 4 bytes a pixel down into a picture as they come: each
// output pixel is the mean of the input pixels that fall in it. Allocates
// only when made, so that libpng may jump out of add().
class AreaAverage
{
public:
    AreaAverage(QImage* target, const QSize& size)
        : m_target(target)
        , m_width(size.width())
        , m_height(size.height())
        , m_sums(size_t(target->width()) * 4, 0)
        , m_columns(size_t(target->width()), 0)
    {
        // Input column x falls in output column x * outWidth / width.
        forEachColumn([this](int, int column) { ++m_columns[size_t(column)]; });
    }

    void add(const uchar* row)
    {
        forEachColumn([this, row](int x, int column) {
            for (int c = 0; c < 4; ++c)
                m_sums[size_t(4 * column + c)] += row[4 * x + c];
        });
        ++m_rowsIn;
        ++m_row;
        const int next = m_row < m_height ? int(qint64(m_row) * m_target->height() / m_height) : m_target->height();
        if (next != m_outRow) {
            flush();
            m_outRow = next;
        }
    }

private:
    template <typename Visit>
    void forEachColumn(Visit visit) const
    {
        const quint64 outWidth = quint64(m_target->width());
        quint64 step = 0;
        int column = 0;
        for (int x = 0; x < m_width; ++x) {
            visit(x, column);
            step += outWidth;
            if (step >= quint64(m_width)) {
                step -= quint64(m_width);
                ++column;
            }
        }
    }

    void flush()
    {
        uchar* line = m_target->scanLine(m_outRow);
        for (int x = 0; x < m_target->width(); ++x) {
            const quint64 count = quint64(m_columns[size_t(x)]) * m_rowsIn;
            for (int c = 0; c < 4; ++c)
                line[4 * x + c] = uchar((m_sums[size_t(4 * x + c)] + count / 2) / count);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        m_rowsIn = 0;
    }

    QImage* m_target;
    int m_width;
    int m_height;
    std::vector<quint64> m_sums;
    std::vector<quint32> m_columns;
    quint64 m_rowsIn = 0;
    int m_row = 0;
    int m_outRow = 0;
};

// What the callbacks fill in; made before the decode, so that nothing with a
// destructor lives in a frame libpng may jump out of.
struct Decode
{
    QSize size;
    bool interlaced = false;
    // Interlaced: the whole picture, rows combined pass by pass.
    QImage* whole = nullptr;
    // Not interlaced: the picture at its size, or fitted through average.
    QImage* target = nullptr;
    AreaAverage* average = nullptr;
    bool opaque = false;
    bool done = false;
    // libpng met data after the last row.
    bool goesOn = false;
};

void noteWarning(png_structp png, png_const_charp message)
{
    static const char kExtra[] = "Extra compressed data";
    if (strncmp(message, kExtra, sizeof kExtra - 1) == 0)
        static_cast<Decode*>(png_get_error_ptr(png))->goesOn = true;
}

void onInfo(png_structp png, png_infop info)
{
    auto* decode = static_cast<Decode*>(png_get_progressive_ptr(png));
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (width != png_uint_32(decode->size.width()) || height != png_uint_32(decode->size.height())
        || (interlace != PNG_INTERLACE_NONE) != decode->interlaced)
        png_error(png, "header changed");
    if (depth == 16)
        png_set_scale_16(png);
    png_set_expand(png);
    if (!(colour & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    decode->opaque = !(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
    if (decode->opaque)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "unexpected row");
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    auto* decode = static_cast<Decode*>(png_get_progressive_ptr(png));
    if (decode->done || number >= png_uint_32(decode->size.height()))
        return;
    if (decode->interlaced) {
        // Rows without news in this pass come as null.
        png_progressive_combine_row(png, decode->whole->scanLine(int(number)), row);
    } else if (row) {
        if (decode->average)
            decode->average->add(row);
        else
            memcpy(decode->target->scanLine(int(number)), row, size_t(decode->size.width()) * 4);
    }
    // Interlaced rows come once in each of the seven passes.
    // libpng inflates at most a row of what follows in the block it was
    // given, then stops; no further block is fed. (Pausing it from here
    // miscounts the block.)
    if (number + 1 == png_uint_32(decode->size.height()) && (!decode->interlaced || pass == 6))
        decode->done = true;
}

void onEnd(png_structp png, png_infop)
{
    static_cast<Decode*>(png_get_progressive_ptr(png))->done = true;
}

// Feeds the file in blocks until the last row is in, and what is left of its
// compressed data when that is no more than a stream's end; false when the
// data goes on past the picture. No object with a destructor is made between
// setjmp and the end.
bool feed(png_structp png, png_infop info, QIODevice* device, Decode* decode, char* block, qint64 dataEnd)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_error_fn(png, decode, stopDecode, noteWarning);
    png_set_progressive_read_fn(png, decode, onInfo, onRow, onEnd);
    // Every chunk but the header, palette, transparency, data and end is
    // passed over unread by the decoder.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    qint64 fed = 0;
    while (!decode->done) {
        const qint64 got = device->read(block, kFeedBytes);
        if (got <= 0)
            return false;
        fed += got;
        png_process_data(png, info, reinterpret_cast<png_bytep>(block), size_t(got));
    }
    const qint64 left = dataEnd - fed;
    if (left > kTailBytes)
        return false;
    if (left > 0 && !decode->goesOn) {
        const qint64 got = device->read(block, left);
        if (got > 0)
            png_process_data(png, info, reinterpret_cast<png_bytep>(block), size_t(got));
    }
    return !decode->goesOn;
}

} // namespace pngdecode
} // namespace

QImage PeerPngDecoder::read(QIODevice* device, const QSize& size, const QSize& out, bool interlaced, qint64 dataEnd)
{
    const qint64 start = device->pos();
    png_structp png
        = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngdecode::stopDecode, pngdecode::ignoreWarning);
    if (!png)
        return QImage();
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return QImage();
    }
    QImage whole;
    if (interlaced)
        whole = QImage(size, QImage::Format_ARGB32);
    QImage target;
    if (!interlaced || out != size)
        target = QImage(out, QImage::Format_ARGB32);
    std::unique_ptr<pngdecode::AreaAverage> average;
    const bool allocated = interlaced ? !whole.isNull() && (out == size || !target.isNull()) : !target.isNull();
    if (allocated && out != size)
        average = std::make_unique<pngdecode::AreaAverage>(&target, size);
    if (interlaced)
        whole.fill(0);
    pngdecode::Decode decode;
    decode.size = size;
    decode.interlaced = interlaced;
    decode.whole = &whole;
    decode.target = &target;
    decode.average = interlaced ? nullptr : average.get();
    std::vector<char> block(static_cast<size_t>(pngdecode::kFeedBytes));
    const bool decoded = allocated && pngdecode::feed(png, info, device, &decode, block.data(), dataEnd);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
        return QImage();
    device->seek(start);
    if (interlaced) {
        if (average) {
            for (int y = 0; y < size.height(); ++y)
                average->add(whole.constScanLine(y));
        } else {
            target = whole;
        }
    }
    if (decode.opaque)
        target.reinterpretAsFormat(QImage::Format_RGB32);
    return target;
}
