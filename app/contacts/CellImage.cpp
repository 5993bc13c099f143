#include "CellImage.h"

#include "HVUiHelper.h"
#include "MaskImages.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;
constexpr int kAvatarSide = 30;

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
    QImage image;
    if (image.load(path))
        return image;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    image.loadFromData(file.read(kMaxImageBytes));
    return image;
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
