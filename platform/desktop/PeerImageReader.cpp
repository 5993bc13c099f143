#include "PeerImageReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPair>
#include <QVector>

#include <cstdlib>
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
    // Set when the decoder must be given these bytes instead of the file.
    QByteArray cleaned;
};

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
    return { QSize(int(width), int(height)), QByteArray() };
}

bool isJpegFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The first frame's size, and the scans counted as the decoder meets them.
Header jpegHeader(Cursor& in)
{
    if (in.byte() != 0xFF || in.byte() != 0xD8)
        return {};
    QSize size;
    int scans = 0;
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
            char frame[5];
            if (body < 5 || !in.read(frame, 5))
                return {};
            size = QSize(int(be16(frame + 3)), int(be16(frame + 1)));
            if (size.isEmpty())
                return {};
            if (!in.skip(body - 5))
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
    return { size, QByteArray() };
}

bool keepsPngChunk(const char* type)
{
    static const char* const kKept[] = { "IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP",
        "sBIT", "pHYs" };
    for (const char* kept : kKept) {
        if (memcmp(type, kept, 4) == 0)
            return true;
    }
    return false;
}

// The size from the header chunk. Only the chunks that make the pixels are
// given to the decoder (texts above all, which it would inflate and keep
// whole): when the file has others, a copy without them is decoded.
Header pngHeader(Cursor& in, QIODevice* device)
{
    const qint64 start = device->pos();
    char signature[8];
    if (!in.read(signature, sizeof signature))
        return {};
    QSize size;
    bool profile = false;
    bool others = false;
    // Where each chunk to keep starts and how long it is, header and checksum included.
    QVector<QPair<qint64, qint64>> kept;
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
            char ihdr[8];
            if (memcmp(type, "IHDR", 4) != 0 || length != 13 || !in.read(ihdr, sizeof ihdr))
                return {};
            if (be32(ihdr) == 0 || be32(ihdr + 4) == 0 || be32(ihdr) > 0x7FFFFFFFu || be32(ihdr + 4) > 0x7FFFFFFFu)
                return {};
            size = QSize(int(be32(ihdr)), int(be32(ihdr + 4)));
            kept.append({ at, 8 + 13 + 4 });
            at += 8 + 13 + 4;
            if (!in.skip(13 - 8 + 4))
                break;
            continue;
        }
        bool keep = keepsPngChunk(type);
        if (memcmp(type, "iCCP", 4) == 0) {
            keep = !profile && length <= kMaxPngProfileBytes;
            profile = true;
        }
        if (keep)
            kept.append({ at, 8 + qint64(length) + 4 });
        else
            others = true;
        at += 8 + qint64(length) + 4;
        if (memcmp(type, "IEND", 4) == 0 || !in.skip(qint64(length) + 4))
            break;
    }
    if (!size.isValid())
        return {};
    if (!others)
        return { size, QByteArray() };
    QByteArray cleaned(signature, sizeof signature);
    for (const auto& chunk : kept) {
        if (!device->seek(start + chunk.first))
            break;
        // In pieces: QIODevice::read(n) allocates n bytes before reading, and
        // a chunk of a 60-byte file may claim 2 GB.
        qint64 left = chunk.second;
        while (left > 0) {
            const QByteArray bytes = device->read(qMin<qint64>(left, 64 * 1024));
            if (bytes.isEmpty())
                break;
            cleaned += bytes;
            left -= bytes.size();
        }
        if (left > 0)
            break;
    }
    return { size, cleaned };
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
    return { QSize(int(width), int(height)), QByteArray() };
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
    return { size, QByteArray() };
}

Header headerOf(QIODevice* device, const QByteArray& format)
{
    if (format == "bmp")
        return bmpHeader(device->peek(26));
    if (format == "webp")
        return webpHeader(device->peek(30));
    Cursor in(device);
    if (format == "png")
        return pngHeader(in, device);
    if (format == "jpeg")
        return jpegHeader(in);
    if (format == "gif")
        return gifHeader(in);
    return {};
}

} // namespace peerheader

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
    if (!device)
        return QImage();
    Seekable source(device);
    const QByteArray format = rasterFormat(source.device);
    if (format.isEmpty())
        return QImage();
    peerheader::Header header = peerheader::headerOf(source.device, format);
    const QSize claimed = header.size;
    if (!claimed.isValid() || claimed.isEmpty())
        return QImage();
    if (qint64(claimed.width()) * claimed.height() > maxPixels)
        return QImage();
    QBuffer cleaned(&header.cleaned);
    QIODevice* input = source.device;
    if (!header.cleaned.isNull()) {
        cleaned.open(QIODevice::ReadOnly);
        input = &cleaned;
    }
    QImageReader reader(input, format);
    // The sniffed format only: no plug-in may claim the content.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    fitAtDecode(reader, claimed, box);
    const QImage image = reader.read();
    if (!decodedWithinLimits(image, box, maxPixels))
        return QImage();
    return image;
}
