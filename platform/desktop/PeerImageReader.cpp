#include "PeerImageReader.h"

#include "PeerPngDecoder.h"
#include "PictureDecodeBudget.h"
#include "PictureDecodeTurns.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

constexpr int kSniffBytes = 16;
// A decode that goes through at most this many pixels is quick.
constexpr qint64 kQuickPixels = 4LL * 1000 * 1000;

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
QSize fittedSize(const QSize& claimed, const QSize& box)
{
    if (box.isValid() && !box.isEmpty() && (claimed.width() > box.width() || claimed.height() > box.height())) {
        // Never below one pixel a side, whatever the proportions.
        return claimed.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    return claimed;
}

bool fitsBox(const QSize& size, const QSize& box)
{
    return size.width() <= box.width() && size.height() <= box.height();
}

// What came out of the decoder, whatever the header said: within the cap, and
// within the box or the box turned (the orientation tag turns after fitting).
bool decodedWithinLimits(const QImage& image, const QSize& box, qint64 maxPixels)
{
    if (qint64(image.width()) * image.height() > maxPixels)
        return false;
    if (!box.isValid() || box.isEmpty())
        return true;
    return fitsBox(image.size(), box) || fitsBox(image.size().transposed(), box);
}

// Headers are read here, not by Qt: Qt's PNG reader inflates every text chunk
// when asked for the size, and its GIF reader reports a frame's size but
// allocates the whole logical screen.
namespace peerheader {

// A colour profile beyond this (compressed) is dropped, the pixels kept.
constexpr quint32 kMaxPngProfileBytes = 256 * 1024;
constexpr int kBlockBytes = 64 * 1024;

quint32 be16(const char* p)
{
    return (quint32(quint8(p[0])) << 8) | quint8(p[1]);
}

quint32 be32(const char* p)
{
    return (be16(p) << 16) | be16(p + 2);
}

quint32 le16(const char* p)
{
    return (quint32(quint8(p[1])) << 8) | quint8(p[0]);
}

quint32 le24(const char* p)
{
    return le16(p) | (quint32(quint8(p[2])) << 16);
}

quint32 le32(const char* p)
{
    return le16(p) | (le16(p + 2) << 16);
}

// Reads a seekable device from where it stands, in blocks, skipping by seeks;
// puts the device back where it was.
class Cursor
{
public:
    explicit Cursor(QIODevice* device)
        : m_device(device)
        , m_start(device->pos())
    {
    }
    ~Cursor() { m_device->seek(m_start); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    int byte()
    {
        if (!fill())
            return -1;
        return quint8(m_block.at(m_at++));
    }
    bool read(char* out, qint64 length)
    {
        while (length > 0) {
            if (!fill())
                return false;
            const qint64 n = qMin<qint64>(length, m_block.size() - m_at);
            memcpy(out, m_block.constData() + m_at, size_t(n));
            m_at += int(n);
            out += n;
            length -= n;
        }
        return true;
    }
    bool skip(qint64 length)
    {
        if (length < 0)
            return false;
        const qint64 inBlock = qMin<qint64>(length, m_block.size() - m_at);
        m_at += int(inBlock);
        length -= inBlock;
        if (length == 0)
            return true;
        const qint64 target = m_device->pos() + length;
        if (target > m_device->size() || !m_device->seek(target))
            return false;
        m_block.clear();
        m_at = 0;
        return true;
    }
    // Moves to the next 0xFF byte; false at the end.
    bool toFF()
    {
        while (fill()) {
            const void* found = memchr(m_block.constData() + m_at, 0xFF, size_t(m_block.size() - m_at));
            if (found) {
                m_at = int(static_cast<const char*>(found) - m_block.constData());
                return true;
            }
            m_at = m_block.size();
        }
        return false;
    }

private:
    bool fill()
    {
        if (m_at < m_block.size())
            return true;
        m_block = m_device->read(kBlockBytes);
        m_at = 0;
        return !m_block.isEmpty();
    }

    QIODevice* m_device;
    qint64 m_start;
    QByteArray m_block;
    int m_at = 0;
};

struct Header
{
    // Invalid: refused.
    QSize size;
    // PNG: where the last compressed data ends, from the signature on.
    qint64 dataEnd = 0;
    // PNG: bits a channel, colour type and interlacing from the header chunk.
    int depth = 8;
    int colour = 0;
    bool interlaced = false;
    // JPEG: the whole picture's coefficients, held when it has several scans.
    qint64 coefficientBytes = 0;
    // JPEG: an Exif block, whose orientation may turn the picture once decoded.
    bool exif = false;
};

Header sizedHeader(const QSize& size)
{
    Header header;
    header.size = size;
    return header;
}

bool skipGifBlocks(Cursor& in)
{
    for (;;) {
        const int length = in.byte();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (!in.skip(length))
            return false;
    }
}

// The logical screen and every frame: Qt allocates the screen, whatever the
// frames say.
Header gifHeader(Cursor& in)
{
    char head[13];
    if (!in.read(head, sizeof head))
        return {};
    qint64 width = le16(head + 6);
    qint64 height = le16(head + 8);
    const int flags = quint8(head[10]);
    if ((flags & 0x80) && !in.skip(3 << ((flags & 7) + 1)))
        return {};
    bool frames = false;
    for (;;) {
        const int block = in.byte();
        if (block == 0x21) {
            if (in.byte() < 0 || !skipGifBlocks(in))
                break;
        } else if (block == 0x2C) {
            char descriptor[9];
            if (!in.read(descriptor, sizeof descriptor))
                break;
            width = qMax<qint64>(width, qint64(le16(descriptor)) + le16(descriptor + 4));
            height = qMax<qint64>(height, qint64(le16(descriptor + 2)) + le16(descriptor + 6));
            frames = true;
            const int local = quint8(descriptor[8]);
            if ((local & 0x80) && !in.skip(3 << ((local & 7) + 1)))
                break;
            if (in.byte() < 0 || !skipGifBlocks(in))
                break;
        } else {
            // The trailer, the end or anything the decoder stops at too.
            break;
        }
    }
    if (!frames || width <= 0 || height <= 0)
        return {};
    return sizedHeader(QSize(int(width), int(height)));
}

bool isJpegFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// What libjpeg keeps of the whole picture when it cannot decode in one pass:
// every component's coefficient blocks, two bytes a coefficient.
qint64 jpegCoefficientBytes(const char* frame, qint64 length, const QSize& size)
{
    const int components = quint8(frame[5]);
    if (components <= 0 || length < 6 + 3 * qint64(components))
        return 0;
    int maxH = 1;
    int maxV = 1;
    for (int c = 0; c < components; ++c) {
        const int sampling = quint8(frame[6 + 3 * c + 1]);
        maxH = qMax(maxH, sampling >> 4);
        maxV = qMax(maxV, sampling & 15);
    }
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        const int sampling = quint8(frame[6 + 3 * c + 1]);
        const int h = qMax(1, sampling >> 4);
        const int v = qMax(1, sampling & 15);
        qint64 wide = (qint64(size.width()) * h + 8 * maxH - 1) / (8 * maxH);
        qint64 high = (qint64(size.height()) * v + 8 * maxV - 1) / (8 * maxV);
        // Rounded up to whole rows and columns of the component's blocks.
        wide = (wide + h - 1) / h * h;
        high = (high + v - 1) / v * v;
        bytes += wide * high * 64 * 2;
    }
    return bytes;
}

bool isProgressiveFrame(int marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// The first frame's size and layout, and the scans counted as the decoder
// meets them.
Header jpegHeader(Cursor& in)
{
    if (in.byte() != 0xFF || in.byte() != 0xD8)
        return {};
    Header header;
    QSize size;
    int scans = 0;
    bool progressive = false;
    qint64 coefficients = 0;
    for (;;) {
        // The decoder skips stray bytes up to the next marker; so does this.
        if (!in.toFF())
            break;
        int marker = 0xFF;
        while (marker == 0xFF)
            marker = in.byte();
        if (marker < 0 || marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        char length[2];
        if (!in.read(length, 2) || be16(length) < 2)
            return {};
        const qint64 body = be16(length) - 2;
        if (isJpegFrame(marker) && !size.isValid()) {
            // Precision, size, components and three bytes for each of up to
            // ten, all libjpeg takes.
            char frame[6 + 3 * 10];
            const qint64 taken = qMin<qint64>(body, sizeof frame);
            if (body < 6 || !in.read(frame, taken))
                return {};
            size = QSize(int(be16(frame + 3)), int(be16(frame + 1)));
            if (size.isEmpty())
                return {};
            progressive = isProgressiveFrame(marker);
            coefficients = jpegCoefficientBytes(frame, taken, size);
            if (!in.skip(body - taken))
                break;
            continue;
        }
        if (marker == 0xE1 && body >= 6 && !header.exif) {
            char tag[6];
            if (!in.read(tag, sizeof tag))
                break;
            header.exif = memcmp(tag, "Exif\0\0", 6) == 0;
            if (!in.skip(body - 6))
                break;
            continue;
        }
        if (marker == 0xDA && ++scans > PeerImageReader::kMaxJpegScans)
            return {};
        // Entropy-coded data after a scan's header is passed over by toFF:
        // inside it, 0xFF is followed by 0x00 or a restart marker.
        if (!in.skip(body))
            break;
    }
    if (!size.isValid() || scans == 0)
        return {};
    header.size = size;
    // One scan of all components is decoded a row of blocks at a time.
    if (progressive || scans > 1)
        header.coefficientBytes = coefficients;
    return header;
}

// The size and layout from the header chunk, and where the picture's
// compressed data ends: the decoder stops at the last row, and data left
// beyond it is a stream that goes on past the picture.
Header pngHeader(Cursor& in)
{
    char signature[8];
    if (!in.read(signature, sizeof signature))
        return {};
    Header header;
    QSize size;
    qint64 at = 8;
    for (;;) {
        char head[8];
        if (!in.read(head, sizeof head))
            break;
        const quint32 length = be32(head);
        if (length > 0x7FFFFFFFu)
            return {};
        const char* type = head + 4;
        if (!size.isValid()) {
            char ihdr[13];
            if (memcmp(type, "IHDR", 4) != 0 || length != 13 || !in.read(ihdr, sizeof ihdr))
                return {};
            if (be32(ihdr) == 0 || be32(ihdr + 4) == 0 || be32(ihdr) > 0x7FFFFFFFu || be32(ihdr + 4) > 0x7FFFFFFFu)
                return {};
            size = QSize(int(be32(ihdr)), int(be32(ihdr + 4)));
            header.depth = quint8(ihdr[8]);
            header.colour = quint8(ihdr[9]);
            header.interlaced = ihdr[12] != 0;
            at += 8 + 13 + 4;
            if (!in.skip(4))
                break;
            continue;
        }
        at += 8 + qint64(length) + 4;
        if (memcmp(type, "IDAT", 4) == 0)
            header.dataEnd = at - 4;
        if (memcmp(type, "IEND", 4) == 0 || !in.skip(qint64(length) + 4))
            break;
    }
    if (!size.isValid())
        return {};
    header.size = size;
    return header;
}

Header bmpHeader(const QByteArray& head)
{
    if (head.size() < 26)
        return {};
    const quint32 info = le32(head.constData() + 14);
    qint64 width = 0;
    qint64 height = 0;
    if (info == 12) {
        width = le16(head.constData() + 18);
        height = le16(head.constData() + 20);
    } else {
        width = qint32(le32(head.constData() + 18));
        // Negative: rows top down.
        height = std::llabs(qint64(qint32(le32(head.constData() + 22))));
    }
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return {};
    return sizedHeader(QSize(int(width), int(height)));
}

Header webpHeader(const QByteArray& head)
{
    if (head.size() < 30)
        return {};
    const char* p = head.constData();
    QSize size;
    if (startsWith(head, "VP8X", 4, 12))
        size = QSize(int(le24(p + 24)) + 1, int(le24(p + 27)) + 1);
    else if (startsWith(head, "VP8 ", 4, 12) && startsWith(head, "\x9d\x01\x2a", 3, 23))
        size = QSize(int(le16(p + 26) & 0x3FFF), int(le16(p + 28) & 0x3FFF));
    else if (startsWith(head, "VP8L", 4, 12) && quint8(p[20]) == 0x2F)
        size = QSize(int(le32(p + 21) & 0x3FFF) + 1, int((le32(p + 21) >> 14) & 0x3FFF) + 1);
    if (size.isEmpty())
        return {};
    return sizedHeader(size);
}

Header headerOf(QIODevice* device, const QByteArray& format)
{
    if (format == "bmp")
        return bmpHeader(device->peek(26));
    if (format == "webp")
        return webpHeader(device->peek(30));
    Cursor in(device);
    if (format == "png")
        return pngHeader(in);
    if (format == "jpeg")
        return jpegHeader(in);
    if (format == "gif")
        return gifHeader(in);
    return {};
}

} // namespace peerheader

// What a decode holds at most, counted from the header before any pixel is
// decoded, and the size to decode at so that it fits the budget.
namespace decodeplan {

qint64 rgbBytes(const QSize& size)
{
    return qint64(size.width()) * size.height() * 4;
}

// The size libjpeg decodes at when Qt's reader is asked for `out`: the
// nearest eighth at or above it, scaled down afterwards.
QSize jpegDecodedSize(const QSize& size, const QSize& out)
{
    if (out == size)
        return size;
    const double factor = qMin(double(size.width()) / out.width(), double(size.height()) / out.height());
    const qint64 eighths = qBound(1, int(std::ceil(8 / factor)), 8);
    return QSize(int((size.width() * eighths + 7) / 8), int((size.height() * eighths + 7) / 8));
}

qint64 bytesAt(const QByteArray& format, const peerheader::Header& header, const QSize& out)
{
    const QSize& size = header.size;
    const qint64 whole = rgbBytes(size);
    const qint64 shown = rgbBytes(out);
    if (format == "png") {
        // libpng's rows at up to 8 bytes a pixel, and ours at 4. Interlaced
        // rows come in passes over the whole picture; others are fitted as
        // they come.
        const qint64 rows = qint64(size.width()) * 8 * 3;
        if (header.interlaced)
            return whole + (out != size ? shown : 0) + rows;
        return shown + rows;
    }
    if (format == "jpeg") {
        const QSize decoded = jpegDecodedSize(size, out);
        // Turned once decoded when the Exif block says so.
        const qint64 turned = header.exif ? shown : 0;
        return header.coefficientBytes + rgbBytes(decoded) + (decoded != out ? shown : 0) + turned;
    }
    // Qt's GIF reader keeps the screen and what a frame restores.
    if (format == "gif")
        return 2 * whole + shown;
    return whole + shown;
}

// The pixels the decoder goes through, whatever it keeps of them: the work of
// the decode.
qint64 pixelsDecoded(const QByteArray& format, const peerheader::Header& header, const QSize& out)
{
    const QSize decoded = format == "jpeg" ? jpegDecodedSize(header.size, out) : header.size;
    return qint64(decoded.width()) * decoded.height();
}

// The box-fitted size, made smaller by eighths until the decode fits the
// budget; invalid when even an eighth does not fit.
QSize sizeWithinBudget(const QByteArray& format, const peerheader::Header& header, const QSize& fitted, qint64* bytes)
{
    for (int eighths = 8; eighths >= 1; --eighths) {
        const QSize out = eighths == 8 ? fitted
                                       : QSize(int((qint64(fitted.width()) * eighths + 7) / 8),
                                           int((qint64(fitted.height()) * eighths + 7) / 8));
        *bytes = bytesAt(format, header, out);
        if (*bytes <= PeerImageReader::kDecodeBytes)
            return out;
    }
    return QSize();
}

} // namespace decodeplan

// The device to read from as it is, or its bytes when it cannot seek.
struct Seekable
{
    explicit Seekable(QIODevice* device)
        : device(device)
    {
        if (device->isSequential()) {
            bytes = device->readAll();
            buffer.setBuffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            this->device = &buffer;
        }
    }
    QIODevice* device;
    QByteArray bytes;
    QBuffer buffer;
};

// What a decode will be: decided from the header alone, before any pixel.
struct Plan
{
    QByteArray format;
    peerheader::Header header;
    // Invalid: refused.
    QSize out;
    qint64 bytes = 0;
};

Plan planOf(QIODevice* device, const QSize& box, qint64 maxPixels)
{
    Plan plan;
    plan.format = PeerImageReader::rasterFormat(device);
    if (plan.format.isEmpty())
        return {};
    plan.header = peerheader::headerOf(device, plan.format);
    const QSize claimed = plan.header.size;
    if (!claimed.isValid() || claimed.isEmpty() || qint64(claimed.width()) * claimed.height() > maxPixels)
        return {};
    plan.out = decodeplan::sizeWithinBudget(plan.format, plan.header, fittedSize(claimed, box), &plan.bytes);
    return plan;
}

// The decode itself, its bytes held by the caller.
QImage decodePlanned(QIODevice* device, const Plan& plan, const QSize& box, qint64 maxPixels)
{
    QImage image;
    const QSize claimed = plan.header.size;
    if (plan.format == "png") {
        image = PeerPngDecoder::read(device, claimed, plan.out, plan.header.interlaced, plan.header.dataEnd);
    } else {
        QImageReader reader(device, plan.format);
        // The sniffed format only: no plug-in may claim the content.
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        reader.setAutoTransform(true);
        if (plan.out != claimed)
            reader.setScaledSize(plan.out);
        image = reader.read();
    }
    if (!decodedWithinLimits(image, box, maxPixels))
        return QImage();
    return image;
}

using Lane = PictureDecodeTurns::Lane;

// One picture asked for with readLater: its header read on a quick thread,
// then, once its turn comes and its bytes are held, its decode.
struct LaterRead
{
    QString path;
    QSize box;
    qint64 maxPixels = 0;
    std::function<void(const QImage&)> done;
    // Null until the bytes are held.
    std::shared_ptr<PictureDecodeBudget::Lease> lease;
    QString source;
    // Holds one of the large decodes' turns, given back when it ends.
    bool turn = false;

    void operator()();
};

// Hands a read over to a pool's thread. Out of line, so that the thread
// checker's list of Qt's hand-overs can name it: the pool's lock is invisible
// to the checker. What was written before (the lease granted on another
// decode's thread, the callback's captures) is marked as handed over too.
char g_readHandOver = 0;

Q_NEVER_INLINE void handOverRead(QThreadPool* pool, const LaterRead& read)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&g_readHandOver);
#endif
    pool->start(read);
}

void LaterRead::operator()()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&g_readHandOver);
#endif
    const auto giveBackTurn = qScopeGuard([this] {
        if (turn)
            PictureDecodeTurns::shared().finished(source);
    });
    if (isOwnResource(path)) {
        done(PeerImageReader::read(path, box, maxPixels));
        return;
    }
    QFile file(path);
    const Plan plan = file.open(QIODevice::ReadOnly) ? planOf(&file, box, maxPixels) : Plan();
    if (!plan.out.isValid()) {
        done(QImage());
        return;
    }
    if (lease) {
        if (plan.bytes <= lease->bytes()) {
            done(decodePlanned(&file, plan, box, maxPixels));
        } else {
            // Changed meanwhile into a larger decode: asked for anew.
            file.close();
            PeerImageReader::readLater(path, box, maxPixels, done, source);
        }
        return;
    }
    file.close();
    // Little to hold and little to go through: an avatar, a preview of a
    // photo decoded at an eighth. Anything else (a few kilobytes can make a
    // decoder go through 16 megapixels) runs on the heavy threads, in turn.
    const bool quick = plan.bytes <= PictureDecodeBudget::shared().smallBytes()
        && decodeplan::pixelsDecoded(plan.format, plan.header, plan.out) <= kQuickPixels;
    // The header is read again once the bytes are held: nothing of the file
    // is kept while the decode waits.
    LaterRead next { path, box, maxPixels, done, nullptr, source, !quick };
    const qint64 bytes = plan.bytes;
    const auto start = [next, bytes] {
        QThreadPool* lane = &PictureDecodeTurns::threads(next.turn ? Lane::Heavy : Lane::Quick);
        const bool queued = PictureDecodeBudget::shared().whenGranted(
            bytes, [lane, next](std::shared_ptr<PictureDecodeBudget::Lease> held) {
                LaterRead read = next;
                read.lease = std::move(held);
                handOverRead(lane, read);
            });
        if (!queued) {
            next.done(QImage());
            if (next.turn)
                PictureDecodeTurns::shared().finished(next.source);
        }
    };
    if (quick)
        start();
    else
        PictureDecodeTurns::shared().add(source, start);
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
    return claimedSize(&file);
}

QSize PeerImageReader::claimedSize(QIODevice* device)
{
    if (!device)
        return QSize();
    Seekable source(device);
    const QByteArray format = rasterFormat(source.device);
    if (format.isEmpty())
        return QSize();
    return peerheader::headerOf(source.device, format).size;
}

QImage PeerImageReader::read(const QString& path, const QSize& box, qint64 maxPixels)
{
    if (path.isEmpty())
        return QImage();
    if (isOwnResource(path)) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (fittedSize(size, box) != size)
            reader.setScaledSize(fittedSize(size, box));
        return reader.read();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read(&file, box, maxPixels);
}

bool PeerImageReader::refusedByItsHeader(const QString& path, const QSize& box, qint64 maxPixels)
{
    if (isOwnResource(path))
        return false;
    QFile file(path);
    return !file.open(QIODevice::ReadOnly) || !planOf(&file, box, maxPixels).out.isValid();
}

QImage PeerImageReader::read(QIODevice* device, const QSize& box, qint64 maxPixels)
{
    if (!device)
        return QImage();
    Seekable source(device);
    const Plan plan = planOf(source.device, box, maxPixels);
    if (!plan.out.isValid())
        return QImage();
    const PictureDecodeBudget::Lease lease(PictureDecodeBudget::shared(), plan.bytes);
    if (!lease.granted())
        return QImage();
    return decodePlanned(source.device, plan, box, maxPixels);
}

void PeerImageReader::readLater(const QString& path, const QSize& box, qint64 maxPixels,
    std::function<void(const QImage&)> done, const QString& source)
{
    handOverRead(&PictureDecodeTurns::threads(Lane::Quick),
        LaterRead { path, box, maxPixels, std::move(done), nullptr, source, false });
}

QThreadPool* PeerImageReader::threads()
{
    return &PictureDecodeTurns::threads(Lane::Waiting);
}

bool PeerImageReader::waitForDone(int msecs)
{
    return PictureDecodeTurns::waitForDone(msecs);
}
