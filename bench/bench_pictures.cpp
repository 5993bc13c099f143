// Peak memory and time of decoding pictures from outside, each case in a
// child process of its own (its peak resident size, VmHWM, is the case's):
// an avatar made from a 16-bit PNG, the viewer opening a progressive JPEG of
// 100 scans, eight of each at once, how long the GUI thread stalls while
// an icon button shows such a PNG as its icon, and while the picture button
// sends an 8000x8000 progressive JPEG or a 24-megapixel photo (its message
// made, its preview written): goal 50 ms.
// Run: build/bin/bench_pictures (offscreen unless QT_QPA_PLATFORM is set).

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>

#include "ChatMessage.h"
#include "EncodedImage.h"
#include "HVOssInterface.h"
#include "OutgoingPicture.h"
#include "PeerImageCache.h"
#include "PeerImageReader.h"
#include "QIconPushButton.h"

namespace {

constexpr int kCopies = 8;
constexpr QSize kPngSize(4000, 4000);
constexpr QSize kJpegSize(8000, 8000);
constexpr QSize kSmallJpegSize(4000, 4000);
constexpr int kJpegScans = 100;
constexpr QSize kPhotoSize(6000, 4000);
constexpr int kPreviewSide = 800;
constexpr qint64 kSendStallGoalMs = 50;

QString pngPath(const QString& dir, int copy)
{
    return QStringLiteral("%1/deep%2.png").arg(dir).arg(copy);
}

QString jpegPath(const QString& dir, int copy)
{
    return QStringLiteral("%1/scans%2.jpg").arg(dir).arg(copy);
}

QString smallJpegPath(const QString& dir, int copy)
{
    return QStringLiteral("%1/smallscans%2.jpg").arg(dir).arg(copy);
}

QString sentPath(const QString& dir, const char* name)
{
    return QStringLiteral("%1/%2.jpg").arg(dir, QLatin1String(name));
}

// What the first picture of a case came out as.
QString g_outcome = QStringLiteral("-");

void noteOutcome(const QImage& image)
{
    static std::atomic<bool> noted(false);
    if (noted.exchange(true))
        return;
    g_outcome = image.isNull() ? QStringLiteral("refused")
                               : QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A gradient at 16 bits a channel, with alpha.
QByteArray deepPng()
{
    QImage image(kPngSize, QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = QRgba64::fromRgba64(quint16(x * 16), quint16(y * 16), 0x8000, 0xFFFF);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// An RGB picture whose pixel at (x, y) is pixel(x, y).
template <typename Pixel>
QImage painted(const QSize& size, Pixel pixel)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = pixel(x, y);
    }
    return image;
}

// A progressive JPEG of 100 scans.
QByteArray manyScanJpeg(const QSize& size)
{
    return progressiveJpeg(painted(size, [](int x, int y) { return qRgb((x / 31) % 256, (y / 31) % 256, 90); }),
        kJpegScans);
}

// Something like a photo: smooth shades with edges, at a camera's quality.
QImage photoLike(const QSize& size)
{
    return painted(size, [&size](int x, int y) {
        return qRgb((x * 255) / size.width(), (y * 255) / size.height(), ((x / 97) ^ (y / 89)) % 2 ? 200 : 60);
    });
}

qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The longest the GUI thread went without turning its loop since this was
// made: a 5 ms timer marks each turn, and a call that may hold the loop is
// bracketed by startStretch() and endStretch().
class LoopGaps
{
public:
    LoopGaps()
    {
        m_clock.start();
        QObject::connect(&m_ticks, &QTimer::timeout, &m_ticks, [this] {
            endStretch();
            startStretch();
        });
        m_ticks.start(5);
    }
    void startStretch() { m_last = m_clock.elapsed(); }
    void endStretch() { m_longest = qMax(m_longest, m_clock.elapsed() - m_last); }
    qint64 longest() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    QTimer m_ticks;
};

void spin(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Decodes through the avatar cache, as the contact list does.
void avatars(const QString& dir, int count)
{
    PeerImageCache* cache = PeerImageCache::instance();
    int decoded = 0;
    QObject::connect(cache, &PeerImageCache::decoded, cache, [&decoded] { ++decoded; });
    for (int i = 0; i < count; ++i)
        cache->image(pngPath(dir, i), QSize(40, 40));
    spin([&] { return decoded == count; });
    noteOutcome(cache->image(pngPath(dir, 0), QSize(40, 40)));
}

// Decodes as the picture viewer does, whole, on the reader's threads.
void viewer(const QString& dir, int count, bool small)
{
    for (int i = 0; i < count; ++i) {
        const QString path = small ? smallJpegPath(dir, i) : jpegPath(dir, i);
        PeerImageReader::readLater(
            path, QSize(), PeerImageReader::kViewerPixels, [](const QImage& image) { noteOutcome(image); });
    }
    PeerImageReader::waitForDone();
}

// The longest the GUI thread went without turning its loop while an icon
// button took a 16-bit PNG from outside as its icon and until it showed it.
qint64 iconStallMs(const QString& dir)
{
    QIconPushButton button;
    LoopGaps gaps;
    const QString path = pngPath(dir, 0);
    gaps.startStretch();
    button.SetIcon(path, path, path, 20);
    gaps.endStretch();
    spin([&] {
        return !button.iconLabel()->pixmap(Qt::ReturnByValue).isNull();
    });
    return gaps.longest();
}

// The longest the GUI thread went without turning its loop from the picture
// button's choice until the picture's message was made, as the chat panel
// has it made; the message's preview as the outcome.
qint64 sendStallMs(const QString& path)
{
    // Set up long before, in the program: not the send's cost.
    HVOssInterface::GetInstance()->getLocalPath(QStringLiteral("message/warm.jpg"));
    QObject panel;
    LoopGaps gaps;
    bool made = false;
    gaps.startStretch();
    OutgoingPicture::makeLater(path, QStringLiteral("jzt_1_bench"), QStringLiteral("1001"), kPreviewSide, &panel,
        [&made](const HVMessage& message) {
            made = true;
            noteOutcome(QImage(ChatMessage(message).getThumb1000LocalPath()));
        });
    gaps.endStretch();
    spin([&] { return made; });
    gaps.endStretch();
    return gaps.longest();
}

int runCase(const QString& name, const QString& dir)
{
    // Previews are written beside the cached objects, in the case's folder.
    qputenv("QUORVEL_HOME", QDir(dir).filePath(QStringLiteral("home")).toUtf8());
    QElapsedTimer clock;
    clock.start();
    qint64 stall = -1;
    if (name == QLatin1String("avatar-png16"))
        avatars(dir, 1);
    else if (name == QLatin1String("avatars-png16-x8"))
        avatars(dir, kCopies);
    else if (name == QLatin1String("viewer-jpeg100"))
        viewer(dir, 1, false);
    else if (name == QLatin1String("viewer-jpeg100-x8"))
        viewer(dir, kCopies, false);
    else if (name == QLatin1String("viewer-jpeg100-4k"))
        viewer(dir, 1, true);
    else if (name == QLatin1String("viewer-jpeg100-4k-x8"))
        viewer(dir, kCopies, true);
    else if (name == QLatin1String("menu-icon-png16"))
        stall = iconStallMs(dir);
    else if (name == QLatin1String("send-jpeg-8k-progressive"))
        stall = sendStallMs(sentPath(dir, "progressive8k"));
    else if (name == QLatin1String("send-photo-24mp"))
        stall = sendStallMs(sentPath(dir, "photo24mp"));
    std::printf("%lld %lld %lld %s\n", peakKb(), clock.elapsed(), stall, qPrintable(g_outcome));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An eight-core desktop's global pool (pictures have threads of their own).
    QThreadPool::globalInstance()->setMaxThreadCount(kCopies);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--case"))
        return runCase(args.at(2), args.at(3));

    QTemporaryDir dir;
    const QByteArray png = deepPng();
    const QByteArray jpeg = manyScanJpeg(kJpegSize);
    const QByteArray smallJpeg = manyScanJpeg(kSmallJpegSize);
    for (int i = 0; i < kCopies; ++i) {
        if (!writeFile(pngPath(dir.path(), i), png) || !writeFile(jpegPath(dir.path(), i), jpeg)
            || !writeFile(smallJpegPath(dir.path(), i), smallJpeg))
            return 1;
    }
    if (!writeFile(sentPath(dir.path(), "progressive8k"), jpegOf(photoLike(kJpegSize), 85, true))
        || !writeFile(sentPath(dir.path(), "photo24mp"), jpegOf(photoLike(kPhotoSize), 90, false)))
        return 1;
    std::printf("16-bit PNG %dx%d: %d KB; progressive JPEGs of %d scans: %dx%d %d KB, %dx%d %d KB\n",
        kPngSize.width(), kPngSize.height(), int(png.size() / 1024), int(jpeg.count(QByteArray("\xFF\xDA", 2))),
        kJpegSize.width(), kJpegSize.height(), int(jpeg.size() / 1024), kSmallJpegSize.width(),
        kSmallJpegSize.height(), int(smallJpeg.size() / 1024));
    std::printf("%-26s %10s %10s %14s  %s\n", "case", "peak MB", "time ms", "GUI stall ms", "first picture");
    const QStringList cases = { QStringLiteral("baseline"), QStringLiteral("avatar-png16"),
        QStringLiteral("avatars-png16-x8"), QStringLiteral("viewer-jpeg100"), QStringLiteral("viewer-jpeg100-x8"),
        QStringLiteral("viewer-jpeg100-4k"), QStringLiteral("viewer-jpeg100-4k-x8"), QStringLiteral("menu-icon-png16"),
        QStringLiteral("send-jpeg-8k-progressive"), QStringLiteral("send-photo-24mp") };
    QList<QPair<QString, qint64>> sendStalls;
    for (const QString& name : cases) {
        QProcess child;
        // libjpeg warns of each repeated scan: not shown.
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--case"), name, dir.path() });
        if (!child.waitForFinished(300000)) {
            child.kill();
            child.waitForFinished();
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 4) {
            std::printf("%-26s failed\n", qPrintable(name));
            continue;
        }
        const qint64 stall = figures.at(2).toLongLong();
        std::printf("%-26s %10.1f %10lld %14s  %s\n", qPrintable(name), figures.at(0).toLongLong() / 1024.0,
            figures.at(1).toLongLong(), stall < 0 ? "-" : qPrintable(QString::number(stall)),
            figures.at(3).constData());
        if (name.startsWith(QLatin1String("send-")))
            sendStalls << qMakePair(name, stall);
    }
    std::printf("\nmedians over one run a case:\n");
    for (const auto& [name, stall] : qAsConst(sendStalls))
        std::printf("longest GUI-thread stall sending %s: %lld ms (goal <= %lld; reference %lld ms)\n",
            qPrintable(name.mid(5)), stall, kSendStallGoalMs, kSendStallGoalMs);
    return 0;
}
