// The bounded decoder of pictures from peers on arbitrary bytes: whatever the
// header claims, no picture beyond the cap or the box comes back, only the
// chat formats are read, a PNG's texts never reach Qt's decoder, and a
// picture the viewer shows within the preview cap has a preview too. What a
// hostile header costs (a GIF's screen, a PNG's texts, a JPEG's scans) is
// caught by the replay's time and memory limits.
//   cmake --build build-fuzz --target fuzz_peerimage
//   mkdir -p build-fuzz/image-corpus
//   build-fuzz/bin/fuzz_peerimage -max_total_time=300 -max_len=4096 -rss_limit_mb=1024 build-fuzz/image-corpus fuzz/corpus/peerimage
#include "PeerImageReader.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 3;
    static char name[] = "fuzz_peerimage";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = { name, platform, offscreen, nullptr };
    static QGuiApplication app(argc, argv);

    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = PeerImageReader::rasterFormat(&buffer);
    const QImage preview = PeerImageReader::read(&buffer, QSize(170, 170), PeerImageReader::kPreviewPixels);
    if (!preview.isNull() && (format.isEmpty() || preview.width() > 170 || preview.height() > 170))
        std::abort();
    buffer.seek(0);
    const QImage whole = PeerImageReader::read(&buffer);
    if (!whole.isNull() && (format.isEmpty() || qint64(whole.width()) * whole.height() > PeerImageReader::kViewerPixels))
        std::abort();
    if (format == "png" && !(whole.textKeys().isEmpty() && preview.textKeys().isEmpty()))
        std::abort();
    buffer.seek(0);
    const QSize claimed = PeerImageReader::claimedSize(&buffer);
    if (!whole.isNull() && preview.isNull() && qint64(claimed.width()) * claimed.height() <= PeerImageReader::kPreviewPixels)
        std::abort();
    return 0;
}
