#include "CellImage.h"

#include "HVUiHelper.h"
#include "MaskImages.h"
#include "PeerImageReader.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;
constexpr int kAvatarSide = 30;
// The largest picture a cell shows (the thumbnails' 96 x 70).
constexpr int kCellSide = 96;

} // namespace

QImage LoadCellImage(const QString& path)
{
    if (path.isEmpty())
        return QImage();
    if (!path.startsWith(QLatin1String(":/"))) {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > kMaxImageBytes)
            return QImage();
    }
    // Bounded and fitted to the cells at decode: the lists lay their rows out
    // from these pictures as they paint.
    return PeerImageReader::read(path, QSize(kCellSide, kCellSide), PeerImageReader::kPreviewPixels);
}

void DrawRoundedAvatar(QPainter* painter, const QPoint& topLeft, const QImage& image)
{
    if (image.isNull())
        return;
    const QImage& mask = MaskImages::mask30();
    if (mask.isNull()) {
        painter->drawImage(QRect(topLeft, QSize(kAvatarSide, kAvatarSide)), image);
        return;
    }
    QPixmap rounded;
    GetRundedRectImage(QPixmap::fromImage(image), rounded, QPixmap::fromImage(mask));
    painter->drawPixmap(topLeft, rounded);
}
