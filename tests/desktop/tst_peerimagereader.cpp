#include "EncodedImage.h"
#include "PeakResident.h"
#include "PeerImageCache.h"
#include "PeerImageReader.h"
#include "PictureDecodeBudget.h"
#include "ZeroPng.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    }
    return image;
}

void putBigEndian(QByteArray& bytes, int at, quint32 value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes[at + i] = char((value >> (8 * (length - 1 - i))) & 0xFF);
}

void putLittleEndian(QByteArray& bytes, int at, quint32 value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A real small JPEG whose frame header claims width x height.
QByteArray jpegClaiming(int width, int height)
{
    return jpegClaimingSize(encodedImage(gradient(16, 16), "jpeg"), QSize(width, height));
}

// A real small PNG whose header chunk (with a valid checksum) claims the size.
QByteArray pngClaiming(int width, int height)
{
    return pngClaimingSize(encodedImage(gradient(1, 1), "png"), QSize(width, height));
}

// A one-pixel GIF whose logical screen claims width x height and whose
// image claims the frame's size (the screen's when not given).
QByteArray gifClaiming(int width, int height, QSize frame = QSize())
{
    if (!frame.isValid())
        frame = QSize(width, height);
    QByteArray bytes = QByteArray("GIF89a", 6) + QByteArray(7, '\0');
    putLittleEndian(bytes, 6, quint32(width), 2);
    putLittleEndian(bytes, 8, quint32(height), 2);
    // Global colour table of two entries, one image.
    bytes[10] = char(0x80);
    bytes += QByteArray(6, '\0');
    QByteArray descriptor(10, '\0');
    descriptor[0] = ',';
    putLittleEndian(descriptor, 5, quint32(frame.width()), 2);
    putLittleEndian(descriptor, 7, quint32(frame.height()), 2);
    bytes += descriptor + QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
    return bytes;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    putBigEndian(chunk, 0, quint32(data.size()), 4);
    chunk += QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    putBigEndian(crc, 0, crc32Of(chunk.mid(4)), 4);
    return chunk + crc;
}

// A real PNG with chunks put right after its header chunk.
QByteArray pngWithChunks(const QImage& image, const QByteArray& chunks)
{
    const QByteArray bytes = encodedImage(image, "png");
    return bytes.left(33) + chunks + bytes.mid(33);
}

// A compressed text chunk ("zTXt" or "iTXt") holding text.
QByteArray pngText(const char* type, const QByteArray& keyword, const QByteArray& text)
{
    const QByteArray zlib = qCompress(text, 9).mid(4);
    if (qstrcmp(type, "iTXt") == 0)
        return pngChunk(type, keyword + QByteArray("\0\1\0\0\0", 5) + zlib);
    return pngChunk(type, keyword + QByteArray("\0\0", 2) + zlib);
}

// One 16-bit sample of a test picture: a gradient that differs in every
// pixel and channel, or four flat quarters.
quint16 deepSample(bool quarters, int width, int height, int x, int y, int channel)
{
    if (quarters) {
        const int quarter = (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
        static const quint16 kQuarters[4][4] = { { 0xFFFF, 0x0000, 0x0000, 0xFFFF }, { 0x0000, 0xFFFF, 0x0000, 0x8080 },
            { 0x0000, 0x0000, 0xFFFF, 0xFFFF }, { 0x4040, 0x4040, 0x4040, 0xFFFF } };
        return kQuarters[quarter][channel];
    }
    if (channel == 3)
        return quint16(0xFFFF - ((x + y) * 997) % 0x8000);
    return quint16((x * 4099 + y * 2053 + channel * 9001) & 0xFFFF);
}

// A PNG of 16 bits a channel (colour type 6 RGBA, 2 RGB or 0 grey), written
// here: Qt writes no interlaced PNGs.
QByteArray deepPng(int width, int height, int colourType, bool interlaced, bool quarters)
{
    const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    struct Pass
    {
        int x, y, stepX, stepY;
    };
    const QVector<Pass> passes = interlaced
        ? QVector<Pass>{ { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 },
              { 0, 1, 1, 2 } }
        : QVector<Pass>{ { 0, 0, 1, 1 } };
    QByteArray raw;
    for (const Pass& pass : passes) {
        if (pass.x >= width || pass.y >= height)
            continue;
        for (int y = pass.y; y < height; y += pass.stepY) {
            raw += char(0); // no filter
            for (int x = pass.x; x < width; x += pass.stepX) {
                for (int c = 0; c < channels; ++c) {
                    const quint16 value = deepSample(quarters, width, height, x, y, channels == 1 ? 0 : c);
                    raw += char(value >> 8);
                    raw += char(value & 0xFF);
                }
            }
        }
    }
    QByteArray header(13, '\0');
    putBigEndian(header, 0, quint32(width), 4);
    putBigEndian(header, 4, quint32(height), 4);
    header[8] = char(16);
    header[9] = char(colourType);
    header[12] = char(interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", qCompress(raw, 6).mid(4))
        + pngChunk("IEND", QByteArray());
}

int eightBits(quint16 value)
{
    return (int(value) * 255 + 32767) / 65535;
}

// The same small JPEG with its frame header claiming width x height.
QByteArray progressiveJpegClaiming(int width, int height)
{
    QByteArray bytes = progressiveJpeg(gradient(16, 16), 12);
    const int frame = bytes.indexOf(QByteArray("\xFF\xC2", 2));
    putBigEndian(bytes, frame + 5, quint32(height), 2);
    putBigEndian(bytes, frame + 7, quint32(width), 2);
    return bytes;
}

QByteArray bmpClaiming(int width, int height)
{
    QByteArray bytes = encodedImage(gradient(2, 2), "bmp");
    putLittleEndian(bytes, 18, quint32(width), 4);
    putLittleEndian(bytes, 22, quint32(height), 4);
    return bytes;
}

const QByteArray kSvg = QByteArrayLiteral(
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='60000' "
    "height='60000'><image xlink:href='/etc/hosts.png' width='10' height='10'/></svg>");

} // namespace

class TstPeerImageReader : public QObject
{
    Q_OBJECT

private slots:
    void refusesBeyondCapOrFormat_data();
    void refusesBeyondCapOrFormat();
    void decodesChatFormatsFitted_data();
    void decodesChatFormatsFitted();
    void pngExtraChunksNeverReachTheDecoder_data();
    void pngExtraChunksNeverReachTheDecoder();
    void deepPngDecodedAtEightBits_data();
    void deepPngDecodedAtEightBits();
    void decodeMadeSmallerToFitItsBytes_data();
    void decodeMadeSmallerToFitItsBytes();
    void budgetLetsSmallDecodesPass();
    void budgetGrantsWithoutHoldingAThread();
    void concurrentDecodesShareOneBudget();
    void largeDecodesHoldNeitherThePoolNorAnAvatar_data();
    void largeDecodesHoldNeitherThePoolNorAnAvatar();
    void decodesNeedNoThreadOfTheGlobalPool();
    void largeDecodesTakeTurnsBySender();
    void freedTurnGoesToTheSenderWithFewestUnderWay();
    void decodeStopsAtTheLastRow_data();
    void decodeStopsAtTheLastRow();
    void decodeHoldsNoMoreThanItCounts_data();
    void decodeHoldsNoMoreThanItCounts();
    void cacheDecodesOffThread();
    void cacheCallsEachWaiterOnce();
    void cacheClearDropsDecodeInFlight();
    void cacheNoticesChangedFile();
    void cacheRemembersWhatItCannotKeep();
    void cleanupTestCase();

private:
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
};

QString TstPeerImageReader::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TstPeerImageReader::refusesBeyondCapOrFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("claimed"); // invalid: not a picture a chat may carry
    QTest::newRow("jpeg 65500 x 65500") << jpegClaiming(65500, 65500) << QSize(65500, 65500);
    // Small enough for the decoder to fill in grey, too large for the viewer.
    QTest::newRow("jpeg 9000 x 9000") << jpegClaiming(9000, 9000) << QSize(9000, 9000);
    QTest::newRow("png 20000 x 20000") << pngClaiming(20000, 20000) << QSize(20000, 20000);
    QTest::newRow("gif 65535 x 65535") << gifClaiming(65535, 65535) << QSize(65535, 65535);
    // Qt reports the frame's size but allocates the logical screen (1 GB).
    QTest::newRow("gif screen 16000 x 16000, frame 1 x 1")
        << gifClaiming(16000, 16000, QSize(1, 1)) << QSize(16000, 16000);
    QTest::newRow("gif frame beyond its screen") << gifClaiming(1, 1, QSize(9000, 9000)) << QSize(9000, 9000);
    QTest::newRow("jpeg with a scan too many")
        << progressiveJpeg(gradient(16, 16), PeerImageReader::kMaxJpegScans + 1) << QSize();
    // Within the pixel caps, but its coefficients alone take 108 MB.
    QTest::newRow("progressive jpeg 6000 x 6000")
        << progressiveJpegClaiming(6000, 6000) << QSize(6000, 6000);
    QTest::newRow("bmp 30000 x 30000") << bmpClaiming(30000, 30000) << QSize(30000, 30000);
    QTest::newRow("svg drawing a local file") << kSvg << QSize();
    QTest::newRow("portable pixmap") << QByteArray("P6\n2 2\n255\n" + QByteArray(12, '\x7F')) << QSize();
    QTest::newRow("empty") << QByteArray() << QSize();
}

void TstPeerImageReader::refusesBeyondCapOrFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, claimed);
    // The name says PNG whatever the content is: the content decides.
    const QString path = write(QStringLiteral("picture.png"), bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(PeerImageReader::claimedSize(path), claimed);
    QVERIFY(PeerImageReader::read(path).isNull());
    QVERIFY(PeerImageReader::read(path, QSize(170, 170), PeerImageReader::kPreviewPixels).isNull());
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(PeerImageReader::read(&buffer).isNull());
}

void TstPeerImageReader::decodesChatFormatsFitted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QSize>("expected"); // invalid: refused
    const QImage wide = gradient(400, 200);
    QTest::newRow("png as it is") << encodedImage(wide, "png") << QSize() << PeerImageReader::kViewerPixels
                                  << QSize(400, 200);
    QTest::newRow("png fitted") << encodedImage(wide, "png") << QSize(170, 170) << PeerImageReader::kPreviewPixels
                                << QSize(170, 85);
    QTest::newRow("jpeg fitted at decode") << encodedImage(gradient(1600, 1200), "jpeg") << QSize(160, 160)
                                           << PeerImageReader::kPreviewPixels << QSize(160, 120);
    QTest::newRow("gif") << gifClaiming(1, 1) << QSize(100, 100) << PeerImageReader::kViewerPixels << QSize(1, 1);
    QTest::newRow("gif screen fitted") << gifClaiming(400, 200, QSize(1, 1)) << QSize(100, 100)
                                       << PeerImageReader::kViewerPixels << QSize(100, 50);
    QTest::newRow("progressive jpeg at the scan limit")
        << progressiveJpeg(gradient(64, 32), PeerImageReader::kMaxJpegScans) << QSize(100, 100)
        << PeerImageReader::kViewerPixels << QSize(64, 32);
    QTest::newRow("bmp") << encodedImage(wide, "bmp") << QSize(40, 40) << PeerImageReader::kViewerPixels
                         << QSize(40, 20);
    QTest::newRow("never enlarged") << encodedImage(gradient(10, 5), "png") << QSize(170, 170)
                                    << PeerImageReader::kViewerPixels << QSize(10, 5);
    QTest::newRow("thin stays a pixel") << encodedImage(gradient(2000, 1), "png") << QSize(100, 100)
                                        << PeerImageReader::kViewerPixels << QSize(100, 1);
    QTest::newRow("over the given cap") << encodedImage(wide, "png") << QSize() << qint64(400 * 200 - 1) << QSize();
}

void TstPeerImageReader::decodesChatFormatsFitted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, box);
    QFETCH(qint64, cap);
    QFETCH(QSize, expected);
    const QString path = write(QStringLiteral("picture.dat"), bytes);
    const QImage image = PeerImageReader::read(path, box, cap);
    QCOMPARE(image.isNull(), !expected.isValid());
    if (expected.isValid())
        QCOMPARE(image.size(), expected);
    if (expected.isValid() && box.isEmpty()) {
        // Real pixels, not a grey fill: the gradient's corner.
        QCOMPARE(qBlue(image.pixel(0, 0)), 90);
    }
}

void TstPeerImageReader::pngExtraChunksNeverReachTheDecoder_data()
{
    QTest::addColumn<QByteArray>("chunks");
    const QByteArray text(64 * 1024, 'A');
    QTest::newRow("compressed texts") << pngText("zTXt", "Comment", text) + pngText("zTXt", "Title", text);
    QTest::newRow("international texts") << pngText("iTXt", "Comment", text) + pngText("iTXt", "Author", text);
    QTest::newRow("plain text") << pngChunk("tEXt", QByteArray("Comment\0plain", 13));
    QTest::newRow("unknown chunk") << pngChunk("zzZz", QByteArray(100, 'x'));
    QTest::newRow("text among kept chunks") << pngChunk("gAMA", QByteArray("\0\0\xB1\x8F", 4))
            + pngText("zTXt", "Comment", "x");
}

void TstPeerImageReader::pngExtraChunksNeverReachTheDecoder()
{
    QFETCH(QByteArray, chunks);
    // Qt inflates and keeps every text while it reads the header: a text
    // that reaches it shows as the picture's text.
    const QImage colour = gradient(40, 20);
    const QString path = write(QStringLiteral("texts.png"), pngWithChunks(colour, chunks));
    QCOMPARE(PeerImageReader::claimedSize(path), QSize(40, 20));
    const QImage image = PeerImageReader::read(path);
    QCOMPARE(image.size(), QSize(40, 20));
    QCOMPARE(image.textKeys(), QStringList());
    QCOMPARE(image.pixel(7, 3), colour.pixel(7, 3));
    const QImage preview = PeerImageReader::read(path, QSize(20, 20), PeerImageReader::kPreviewPixels);
    QCOMPARE(preview.size(), QSize(20, 10));
    QCOMPARE(preview.textKeys(), QStringList());
}

void TstPeerImageReader::deepPngDecodedAtEightBits_data()
{
    QTest::addColumn<int>("colourType");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<bool>("quarters");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("rgba") << 6 << false << false << QSize() << QSize(40, 30);
    QTest::newRow("rgb") << 2 << false << false << QSize() << QSize(40, 30);
    QTest::newRow("grey") << 0 << false << false << QSize() << QSize(40, 30);
    QTest::newRow("rgba interlaced") << 6 << true << false << QSize() << QSize(40, 30);
    QTest::newRow("grey interlaced") << 0 << true << false << QSize() << QSize(40, 30);
    QTest::newRow("rgba fitted") << 6 << false << true << QSize(16, 16) << QSize(16, 8);
    QTest::newRow("rgb fitted unevenly") << 2 << false << true << QSize(13, 13) << QSize(13, 6);
    QTest::newRow("rgba interlaced fitted") << 6 << true << true << QSize(16, 16) << QSize(16, 8);
}

void TstPeerImageReader::deepPngDecodedAtEightBits()
{
    QFETCH(int, colourType);
    QFETCH(bool, interlaced);
    QFETCH(bool, quarters);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    const QSize size = quarters ? QSize(64, 32) : QSize(40, 30);
    const QString path = write(QStringLiteral("deep.png"), deepPng(size.width(), size.height(), colourType, interlaced, quarters));
    const QImage image = PeerImageReader::read(path, box, PeerImageReader::kPreviewPixels);
    QCOMPARE(image.size(), expected);
    // Qt's own reader holds these at 8 bytes a pixel.
    QCOMPARE(image.depth(), 32);
    QCOMPARE(image.hasAlphaChannel(), colourType == 6);
    const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A fitted pixel stands for the middle of its area of the picture.
            const int sx = quarters ? (2 * x + 1) * size.width() / (2 * image.width()) : x;
            const int sy = quarters ? (2 * y + 1) * size.height() / (2 * image.height()) : y;
            // The pixels on a quarters' border are mixed: not checked.
            if (quarters && (qAbs(sx - size.width() / 2) < 4 || qAbs(sy - size.height() / 2) < 4))
                continue;
            const QRgb pixel = image.pixel(x, y);
            const int got[4] = { qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel) };
            for (int c = 0; c < 4; ++c) {
                int want = 255;
                if (c < 3)
                    want = eightBits(deepSample(quarters, size.width(), size.height(), sx, sy, channels == 1 ? 0 : c));
                else if (channels == 4)
                    want = eightBits(deepSample(quarters, size.width(), size.height(), sx, sy, 3));
                if (qAbs(got[c] - want) > 1)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 channel %3: %4, not %5").arg(x).arg(y).arg(c).arg(got[c]).arg(want)));
            }
        }
    }
}

void TstPeerImageReader::decodeMadeSmallerToFitItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    // 192 MB whole: libjpeg decodes it at five eighths (75 MB).
    QTest::newRow("jpeg 8000 x 6000 in the viewer") << jpegClaiming(8000, 6000) << QSize() << QSize(5000, 3750);
    QTest::newRow("jpeg 8000 x 6000 fitted") << jpegClaiming(8000, 6000) << QSize(170, 170) << QSize(170, 127);
    // 48 MB of coefficients leave room for the picture at five eighths.
    QTest::newRow("progressive jpeg 4000 x 4000 in the viewer")
        << progressiveJpegClaiming(4000, 4000) << QSize() << QSize(2500, 2500);
}

void TstPeerImageReader::decodeMadeSmallerToFitItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    const QString path = write(QStringLiteral("large.jpg"), bytes);
    const QImage image = PeerImageReader::read(path, box);
    QCOMPARE(image.size(), expected);
    QVERIFY(qint64(image.width()) * image.height() * 4 <= PeerImageReader::kDecodeBytes);
}

void TstPeerImageReader::budgetLetsSmallDecodesPass()
{
    // A sixteenth (100) kept for small decodes of at most 25.
    PictureDecodeBudget budget(1600);
    QVERIFY(!PictureDecodeBudget::Lease(budget, 1601).granted());
    QCOMPARE(budget.bytesInUse(), qint64(0));

    auto first = std::make_unique<PictureDecodeBudget::Lease>(budget, 1000);
    QVERIFY(first->granted());
    std::atomic<bool> largeIn(false);
    std::atomic<qint64> heldWithSecond(-1);
    std::atomic<qint64> heldWithSmall(-1);
    std::atomic<bool> done(false);
    // 700 does not fit beside 1000: it waits.
    std::thread large([&] {
        PictureDecodeBudget::Lease lease(budget, 700);
        largeIn = true;
        while (!done)
            std::this_thread::yield();
    });
    QTRY_COMPARE(budget.waiting(), 1);
    // 100 would fit, but it is large and comes after the 700: it waits too.
    std::thread second([&] {
        PictureDecodeBudget::Lease lease(budget, 100);
        heldWithSecond = budget.bytesInUse();
    });
    QTRY_COMPARE(budget.waiting(), 2);
    // An avatar's 20 waits for neither.
    std::thread small([&] {
        PictureDecodeBudget::Lease lease(budget, 20);
        heldWithSmall = budget.bytesInUse();
    });
    QTRY_COMPARE(heldWithSmall.load(), qint64(1020));
    QVERIFY(!largeIn);
    QCOMPARE(heldWithSecond.load(), qint64(-1));
    first.reset();
    QTRY_VERIFY(largeIn);
    // The 100 got in only after the 700, beside it.
    QTRY_COMPARE(heldWithSecond.load(), qint64(800));
    done = true;
    large.join();
    second.join();
    small.join();
    QCOMPARE(budget.bytesInUse(), qint64(0));
    QCOMPARE(budget.peakBytes(), qint64(1020));
}

void TstPeerImageReader::budgetGrantsWithoutHoldingAThread()
{
    PictureDecodeBudget budget(1600);
    QVERIFY(!budget.whenGranted(1601, [](std::shared_ptr<PictureDecodeBudget::Lease>) { QFAIL("never granted"); }));
    std::shared_ptr<PictureDecodeBudget::Lease> first;
    QVERIFY(budget.whenGranted(1400, [&first](std::shared_ptr<PictureDecodeBudget::Lease> lease) { first = lease; }));
    QVERIFY(first && first->granted());
    QCOMPARE(budget.bytesInUse(), qint64(1400));
    // Waits with no thread of its own; started by the release that makes room.
    std::shared_ptr<PictureDecodeBudget::Lease> large;
    QVERIFY(budget.whenGranted(600, [&large](std::shared_ptr<PictureDecodeBudget::Lease> lease) { large = lease; }));
    QVERIFY(!large);
    QCOMPARE(budget.waiting(), 1);
    // Small ones keep to the slice while a large one waits: 100 fit, 120 do not.
    std::vector<std::shared_ptr<PictureDecodeBudget::Lease>> small;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(budget.whenGranted(
            20, [&small](std::shared_ptr<PictureDecodeBudget::Lease> lease) { small.push_back(lease); }));
    }
    QCOMPARE(int(small.size()), 5);
    QCOMPARE(budget.waiting(), 2);
    first.reset();
    QVERIFY(large && large->granted());
    QCOMPARE(int(small.size()), 6);
    QCOMPARE(budget.bytesInUse(), qint64(600 + 6 * 20));
    large.reset();
    small.clear();
    QCOMPARE(budget.bytesInUse(), qint64(0));
    QCOMPARE(budget.waiting(), 0);
}

void TstPeerImageReader::concurrentDecodesShareOneBudget()
{
    // Eight decodes of 36 MB each at once: 288 MB, more than the budget.
    const QString path = write(QStringLiteral("each36mb.jpg"), jpegClaiming(3000, 3000));
    PictureDecodeBudget& budget = PictureDecodeBudget::shared();
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    std::atomic<int> decoded(0);
    for (int i = 0; i < 8; ++i) {
        pool.start([&] {
            if (PeerImageReader::read(path).size() == QSize(3000, 3000))
                ++decoded;
        });
    }
    QVERIFY(pool.waitForDone(60000));
    QCOMPARE(decoded.load(), 8);
    QVERIFY(budget.peakBytes() >= 36LL * 1000 * 1000);
    QVERIFY(budget.peakBytes() <= budget.totalBytes());
    QCOMPARE(budget.bytesInUse(), qint64(0));
}

void TstPeerImageReader::largeDecodesHoldNeitherThePoolNorAnAvatar_data()
{
    QTest::addColumn<QByteArray>("large");
    // 16 KB, a 4000 x 4000 picture in passes: each decode holds the whole
    // picture, a quarter of the budget (as a 124-KB one at 16 bits a channel
    // does, whose decodes take the machine longer).
    QTest::newRow("in passes") << zeroPng(QSize(4000, 4000), 8, 0, true);
    // 16 KB, 4000 x 4000 in a palette: fitted row by row it holds little,
    // but its decoder goes through 16 megapixels.
    QTest::newRow("palette") << zeroPng(QSize(4000, 4000), 8, 3, false);
}

void TstPeerImageReader::largeDecodesHoldNeitherThePoolNorAnAvatar()
{
    QFETCH(QByteArray, large);
    PeerImageCache* cache = PeerImageCache::instance();
    QSignalSpy decoded(cache, &PeerImageCache::decoded);
    QStringList paths;
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(3);
    for (int i = 0; i < 30; ++i)
        paths << write(QStringLiteral("large%1%2.png").arg(tag).arg(i), large);
    const QString avatar = write(QStringLiteral("avatar100%1.png").arg(tag), encodedImage(gradient(100, 100), "png"));
    for (const QString& path : paths)
        QVERIFY(cache->image(path, QSize(170, 170)).isNull());

    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> poolTaskAt(-1);
    QThreadPool::globalInstance()->start([&] { poolTaskAt = clock.elapsed(); });
    QVERIFY(cache->image(avatar, QSize(100, 100)).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!cache->image(avatar, QSize(100, 100)).isNull(), 60000);
    const qint64 avatarAt = clock.elapsed();
    int largeDone = 0;
    for (const QList<QVariant>& args : decoded)
        largeDone += paths.contains(args.at(0).toString()) ? 1 : 0;
    QTRY_VERIFY_WITH_TIMEOUT(poolTaskAt >= 0, 60000);
    qInfo("pool task after %lld ms, avatar after %lld ms, %d large done by then", qint64(poolTaskAt), avatarAt,
        largeDone);
    // Meant: 100 ms and 1 s; a loaded machine is given more.
    QVERIFY(poolTaskAt < 500);
    QVERIFY(avatarAt < 3000);
    QVERIFY(PeerImageReader::waitForDone(240000));
    QCoreApplication::processEvents();
    for (const QString& path : paths)
        QCOMPARE(cache->image(path, QSize(170, 170)).size(), QSize(170, 170));
    cache->clear();
}

// The reader's threads are its own: decodes that take real time, large and
// small, and reads on its threads for callers, go on while every thread of
// the global pool is taken.
void TstPeerImageReader::decodesNeedNoThreadOfTheGlobalPool()
{
    QThreadPool* global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    QSemaphore taken;
    QSemaphore letGo;
    for (int i = 0; i < threads; ++i) {
        global->start([&] {
            taken.release();
            letGo.acquire();
        });
    }
    const auto release = qScopeGuard([&] {
        letGo.release(threads);
        global->waitForDone();
    });
    QVERIFY(taken.tryAcquire(threads, 60000));

    // 4000 x 4000 at 16 bits a channel, fitted row by row: each goes through
    // 128 MB of samples.
    const QByteArray slow = zeroPng(QSize(4000, 4000), 16, 6, false);
    const QString avatar = write(QStringLiteral("avatarOwnThreads.png"), encodedImage(gradient(100, 100), "png"));
    constexpr int kSlow = 4;
    std::atomic<int> decoded(0);
    const auto count = [&decoded](const QImage& image) { decoded += image.isNull() ? 0 : 1; };
    for (int i = 0; i < kSlow; ++i) {
        PeerImageReader::readLater(
            write(QStringLiteral("slow%1.png").arg(i), slow), QSize(170, 170), PeerImageReader::kPreviewPixels, count);
    }
    PeerImageReader::readLater(avatar, QSize(100, 100), PeerImageReader::kPreviewPixels, count);
    const QString slowPath = m_dir.filePath(QStringLiteral("slow0.png"));
    PeerImageReader::threads()->start([&, slowPath] { count(PeerImageReader::read(slowPath, QSize(170, 170))); });
    QTRY_COMPARE_WITH_TIMEOUT(decoded.load(), kSlow + 2, 60000);
    QVERIFY(PeerImageReader::waitForDone(60000));
}

// One sender's many large pictures hold another sender's back by a decode or
// two, not by their whole queue.
void TstPeerImageReader::largeDecodesTakeTurnsBySender()
{
    // Each holds a quarter of the budget: a few decode at once.
    const QByteArray large = zeroPng(QSize(4000, 4000), 8, 0, true);
    constexpr int kFlood = 20;
    std::mutex lock;
    QStringList order;
    const auto note = [&](const QString& path) {
        return [&lock, &order, path](const QImage& image) {
            std::lock_guard<std::mutex> locker(lock);
            order << (image.isNull() ? QStringLiteral("refused ") : QString()) + path;
        };
    };
    for (int i = 0; i < kFlood; ++i) {
        const QString path = write(QStringLiteral("flood%1.png").arg(i), large);
        PeerImageReader::readLater(
            path, QSize(170, 170), PeerImageReader::kPreviewPixels, note(path), QStringLiteral("bu1001"));
    }
    const QString other = write(QStringLiteral("other.png"), large);
    PeerImageReader::readLater(
        other, QSize(170, 170), PeerImageReader::kPreviewPixels, note(other), QStringLiteral("bu1002"));
    QVERIFY(PeerImageReader::waitForDone(240000));
    std::lock_guard<std::mutex> locker(lock);
    QCOMPARE(order.size(), kFlood + 1);
    const int at = order.indexOf(other);
    qInfo("the other sender's picture came %d of %d", at + 1, kFlood + 1);
    // Meant: after the few that were under way when it came.
    QVERIFY2(at >= 0 && at < kFlood / 2, qPrintable(order.join(QLatin1Char('\n'))));
}

// A sender who holds every large decode under way gets none of the turns they
// free while another sender has a picture waiting with none under way.
void TstPeerImageReader::freedTurnGoesToTheSenderWithFewestUnderWay()
{
    PictureDecodeBudget& budget = PictureDecodeBudget::shared();
    QVERIFY(PeerImageReader::waitForDone(60000));
    QCOMPARE(budget.bytesInUse(), qint64(0));
    // The test holds all the bytes large decodes may have, so that every
    // decode given its turn waits for bytes; once `room` is let go, the
    // decodes go one at a time (each needs a quarter of the budget), in the
    // order their turns came.
    constexpr qint64 kRoom = 100LL * 1024 * 1024;
    const qint64 largeBytes = budget.totalBytes() - budget.totalBytes() / 16;
    PictureDecodeBudget::Lease held(budget, largeBytes - kRoom);
    auto room = std::make_unique<PictureDecodeBudget::Lease>(budget, kRoom);
    QVERIFY(held.granted() && room->granted());
    const auto letGo = qScopeGuard([&room] { room.reset(); });

    // Two small reads whose callbacks meet: both threads that read headers
    // are then past every request asked before them.
    const QString small = write(QStringLiteral("fewestSmall.png"), encodedImage(gradient(16, 16), "png"));
    const auto headersRead = [&small] {
        auto met = std::make_shared<QSemaphore>();
        for (int i = 0; i < 2; ++i) {
            PeerImageReader::readLater(small, QSize(), PeerImageReader::kPreviewPixels, [met](const QImage&) {
                met->release();
                met->tryAcquire(2, 30000);
                met->release(2);
            });
        }
        return met;
    };
    const auto settled = [](const std::shared_ptr<QSemaphore>& met) { return met->available() >= 2; };

    const QByteArray large = zeroPng(QSize(4000, 4000), 8, 0, true);
    struct Done
    {
        std::mutex lock;
        QStringList order;
    };
    const auto done = std::make_shared<Done>();
    const auto ask = [&](const QString& sender, int number) {
        const QString name = sender + QString::number(number);
        PeerImageReader::readLater(write(QStringLiteral("fewest%1.png").arg(name), large), QSize(170, 170),
            PeerImageReader::kPreviewPixels,
            [done, name](const QImage& image) {
                std::lock_guard<std::mutex> locker(done->lock);
                done->order << (image.isNull() ? QStringLiteral("refused ") : QString()) + name;
            },
            sender);
    };
    constexpr int kFirst = 8; // more than there are heavy threads
    for (int i = 1; i <= kFirst; ++i)
        ask(QStringLiteral("A"), i);
    auto met = headersRead();
    QTRY_VERIFY_WITH_TIMEOUT(settled(met), 60000);
    // Every turn is the first sender's, waiting for bytes.
    const int underWay = budget.waiting();
    QVERIFY2(underWay >= 2 && underWay < kFirst, qPrintable(QString::number(underWay)));
    ask(QStringLiteral("B"), 1);
    met = headersRead();
    QTRY_VERIFY_WITH_TIMEOUT(settled(met), 60000);
    ask(QStringLiteral("C"), 1);
    met = headersRead();
    QTRY_VERIFY_WITH_TIMEOUT(settled(met), 60000);
    QCOMPARE(budget.waiting(), underWay);

    room.reset();
    QTRY_VERIFY_WITH_TIMEOUT(budget.bytesInUse() > held.bytes(), 60000);
    const qint64 one = budget.bytesInUse() - held.bytes();
    QVERIFY2(one <= kRoom && 2 * one > kRoom, qPrintable(QString::number(one)));
    QVERIFY(PeerImageReader::waitForDone(240000));
    std::lock_guard<std::mutex> locker(done->lock);
    const QStringList& order = done->order;
    const QString seen = order.join(QLatin1Char(' '));
    qInfo("%d under way; decoded in turn: %s", underWay, qPrintable(seen));
    QCOMPARE(order.size(), kFirst + 2);
    // The first freed turn goes to B; C, with none under way, waits behind
    // at most one of A's that waited (taken when A and C had none under way
    // alike, A having come first).
    QVERIFY2(order.indexOf(QStringLiteral("B1")) == underWay, qPrintable(seen));
    const int beforeC = int(std::count_if(order.cbegin(), order.cbegin() + order.indexOf(QStringLiteral("C1")),
        [](const QString& name) { return name.startsWith(QLatin1Char('A')); }));
    QVERIFY2(beforeC <= underWay + 1, qPrintable(seen));
}

void TstPeerImageReader::decodeStopsAtTheLastRow_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<qint64>("tail");
    // Four gigabytes of zeros in 4 MB behind a 64 x 64 picture.
    const qint64 bomb = 4LL << 30;
    QTest::newRow("8-bit rgba") << 8 << 6 << false << qint64(0);
    QTest::newRow("8-bit rgba, data goes on") << 8 << 6 << false << bomb;
    QTest::newRow("16-bit rgba") << 16 << 6 << false << qint64(0);
    QTest::newRow("16-bit rgba, data goes on") << 16 << 6 << false << bomb;
    QTest::newRow("palette in passes") << 8 << 3 << true << qint64(0);
    QTest::newRow("palette in passes, data goes on") << 8 << 3 << true << bomb;
    QTest::newRow("16-bit grey in passes, data goes on") << 16 << 0 << true << bomb;
    // More rows than the header says are data that goes on too.
    QTest::newRow("8-bit grey, a row too many") << 8 << 0 << false << qint64(65 * 1024);
}

void TstPeerImageReader::decodeStopsAtTheLastRow()
{
    QFETCH(int, depth);
    QFETCH(int, colour);
    QFETCH(bool, interlaced);
    QFETCH(qint64, tail);
    const QString path = write(QStringLiteral("tail.png"), zeroPng(QSize(64, 64), depth, colour, interlaced, tail));
    QElapsedTimer clock;
    clock.start();
    const QImage image = PeerImageReader::read(path);
    const qint64 took = clock.elapsed();
    QCOMPARE(image.isNull(), tail > 0);
    if (tail == 0) {
        QCOMPARE(image.size(), QSize(64, 64));
        QCOMPARE(qRed(image.pixel(63, 63)), 0);
    }
    // Meant: 100 ms; inflating the tail took seconds.
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));
}

void TstPeerImageReader::decodeHoldsNoMoreThanItCounts_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<QSize>("box");
    QTest::newRow("palette, fitted") << 3 << false << QSize(170, 170);
    QTest::newRow("palette in passes, fitted") << 3 << true << QSize(170, 170);
    QTest::newRow("palette whole") << 3 << false << QSize();
    QTest::newRow("grey, fitted") << 0 << false << QSize(170, 170);
    QTest::newRow("grey in passes, fitted") << 0 << true << QSize(170, 170);
}

void TstPeerImageReader::decodeHoldsNoMoreThanItCounts()
{
    QFETCH(int, colour);
    QFETCH(bool, interlaced);
    QFETCH(QSize, box);
    const QString path = write(QStringLiteral("held.png"), zeroPng(QSize(4000, 4000), 8, colour, interlaced));
    // What the budget counted for the decode, beside what the process held.
    PictureDecodeBudget& budget = PictureDecodeBudget::shared();
    QVERIFY(PeerImageReader::waitForDone(60000));
    QCOMPARE(budget.bytesInUse(), qint64(0));
    std::atomic<qint64> counted(0);
    std::atomic<bool> reading(true);
    std::thread watch([&] {
        while (reading) {
            counted = qMax<qint64>(counted, budget.bytesInUse());
            std::this_thread::yield();
        }
    });
    const qint64 before = peakResidentBytes(true);
    QVERIFY(before > 0);
    const QImage image = PeerImageReader::read(path, box);
    const qint64 held = peakResidentBytes(false) - before;
    reading = false;
    watch.join();
    QVERIFY(!image.isNull());
    qInfo("held %lld MB, counted %lld MB", held >> 20, qint64(counted) >> 20);
    QVERIFY2(held <= counted + (8 << 20),
        qPrintable(QStringLiteral("held %1 MB, counted %2 MB").arg(held >> 20).arg(qint64(counted) >> 20)));
}

void TstPeerImageReader::cacheDecodesOffThread()
{
    PeerImageCache* cache = PeerImageCache::instance();
    const QString good = write(QStringLiteral("avatar.png"), encodedImage(gradient(300, 150), "png"));
    const QString bad = write(QStringLiteral("hostile.png"), jpegClaiming(65500, 65500));
    QSignalSpy decoded(cache, &PeerImageCache::decoded);

    bool pending = false;
    QVERIFY(cache->image(good, QSize(40, 40), &pending).isNull());
    QVERIFY(pending);
    QVERIFY(cache->image(bad, QSize(40, 40), &pending).isNull());
    QVERIFY(pending);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 10000);

    QCOMPARE(cache->image(good, QSize(40, 40), &pending).size(), QSize(40, 20));
    QVERIFY(!pending);
    // A refusal is remembered: no new decode, no signal.
    QVERIFY(cache->image(bad, QSize(40, 40), &pending).isNull());
    QVERIFY(!pending);
    // Another box is another picture.
    QVERIFY(cache->image(good, QSize(20, 20), &pending).isNull());
    QVERIFY(pending);
    int calls = 0;
    cache->whenDecoded(good, this, [&calls] { ++calls; });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    QCOMPARE(cache->image(good, QSize(20, 20)).size(), QSize(20, 10));
    QCOMPARE(decoded.count(), 3);
}

void TstPeerImageReader::cacheCallsEachWaiterOnce()
{
    PeerImageCache* cache = PeerImageCache::instance();
    const QString path = write(QStringLiteral("face.png"), encodedImage(gradient(64, 64), "png"));
    QSignalSpy decoded(cache, &PeerImageCache::decoded);
    bool pending = false;
    QObject view;
    QObject other;
    auto gone = std::make_unique<QObject>();
    int viewCalls = 0;
    int otherCalls = 0;
    int goneCalls = 0;
    // Every paint while the decode runs asks again.
    for (int paint = 0; paint < 5; ++paint) {
        QVERIFY(cache->image(path, QSize(32, 32), &pending).isNull());
        QVERIFY(pending);
        cache->whenDecoded(path, &view, [&viewCalls] { ++viewCalls; });
    }
    cache->whenDecoded(path, &other, [&otherCalls] { ++otherCalls; });
    cache->whenDecoded(path, gone.get(), [&goneCalls] { ++goneCalls; });
    gone.reset();
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 1, 10000);
    QCOMPARE(viewCalls, 1);
    QCOMPARE(otherCalls, 1);
    QCOMPARE(goneCalls, 0);
    // Once called, a context may wait again for a later decode.
    QVERIFY(cache->image(path, QSize(16, 16), &pending).isNull());
    cache->whenDecoded(path, &view, [&viewCalls] { ++viewCalls; });
    QTRY_COMPARE_WITH_TIMEOUT(viewCalls, 2, 10000);
    QCOMPARE(otherCalls, 1);
}

void TstPeerImageReader::cacheClearDropsDecodeInFlight()
{
    PeerImageCache* cache = PeerImageCache::instance();
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString path = write(QStringLiteral("changed.bmp"), encodedImage(red, "bmp"));
    QVERIFY(!path.isEmpty());
    const QDateTime modified = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();

    bool pending = false;
    QVERIFY(cache->image(path, QSize(40, 40), &pending).isNull());
    QVERIFY(pending);
    // The decode of the red picture has finished; its result waits in the queue.
    QVERIFY(PeerImageReader::waitForDone(30000));
    cache->clear();
    // Same size and time: only clear() tells the cache the file changed.
    QVERIFY(!write(QStringLiteral("changed.bmp"), encodedImage(blue, "bmp")).isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(QFileInfo(path).size(), size);
    QCOMPARE(QFileInfo(path).lastModified(), modified);

    QVERIFY(cache->image(path, QSize(40, 40), &pending).isNull());
    QVERIFY(pending);
    QTRY_VERIFY_WITH_TIMEOUT((cache->image(path, QSize(40, 40), &pending), !pending), 10000);
    const QImage shown = cache->image(path, QSize(40, 40));
    QCOMPARE(shown.size(), QSize(20, 20));
    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::blue));
}

void TstPeerImageReader::cacheNoticesChangedFile()
{
    PeerImageCache* cache = PeerImageCache::instance();
    const QString path = write(QStringLiteral("replaced.png"), encodedImage(gradient(20, 20), "png"));
    QTRY_COMPARE_WITH_TIMEOUT(cache->image(path, QSize(64, 64)).size(), QSize(20, 20), 10000);
    // A new picture under the same name (a peer changed its avatar): shown
    // once the cache looks at the file again, without a clear().
    QVERIFY(!write(QStringLiteral("replaced.png"), encodedImage(gradient(30, 30), "png")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(cache->image(path, QSize(64, 64)).size(), QSize(30, 30), 10000);
}

void TstPeerImageReader::cacheRemembersWhatItCannotKeep()
{
    PeerImageCache* cache = PeerImageCache::instance();
    // Decoded whole (no box), it is larger than all the cache keeps.
    QImage flat(3600, 3600, QImage::Format_RGB32);
    flat.fill(Qt::darkGreen);
    const QString path = write(QStringLiteral("large.png"), encodedImage(flat, "png"));
    flat = QImage();
    QSignalSpy decoded(cache, &PeerImageCache::decoded);
    bool pending = false;
    QVERIFY(cache->image(path, QSize(), &pending).isNull());
    QVERIFY(pending);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 1, 30000);
    // Every paint asks again: no second decode.
    QVERIFY(cache->image(path, QSize(), &pending).isNull());
    QVERIFY(!pending);
    QVERIFY(PeerImageReader::waitForDone(30000));
    QCoreApplication::processEvents();
    QCOMPARE(decoded.count(), 1);
}

void TstPeerImageReader::cleanupTestCase()
{
    PeerImageReader::waitForDone(30000);
}

QTEST_MAIN(TstPeerImageReader)
#include "tst_peerimagereader.moc"
