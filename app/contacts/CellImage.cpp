#include "CellImage.h"

#include "HVUiHelper.h"
#include "MaskImages.h"
#include "PeerImageCache.h"

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;
constexpr int kAvatarSide = 30;
// The largest picture a cell shows (the thumbnails' 96 x 70).
constexpr int kCellSide = 96;

} // namespace

QImage LoadCellImage(const QString& path, QWidget* view, bool* pending)
{
    if (pending)
        *pending = false;
    if (path.isEmpty())
        return QImage();
    if (!path.startsWith(QLatin1String(":/"))) {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > kMaxImageBytes)
            return QImage();
    }
    // Bounded and fitted to the cells at decode, on the pool: a directory's
    // photos come from outside, and the lists paint rows by the hundred.
    bool decoding = false;
    const QImage image = PeerImageCache::instance()->image(path, QSize(kCellSide, kCellSide), &decoding);
    if (decoding && view) {
        PeerImageCache::instance()->whenDecoded(path, view, [view] {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
                area->viewport()->update();
            else
                view->update();
        });
    }
    if (pending)
        *pending = decoding;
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
