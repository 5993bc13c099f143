#include "MenuIconImage.h"

#include "HVUiHelper.h"
#include "PeerImageCache.h"

#include <QImage>

QPixmap LoadMenuIcon(const QString& path, int size, QObject* context, std::function<void()> ready)
{
    if (size <= 0)
        return QPixmap();
    bool pending = false;
    // Twice the size: a picture taller than the icon stays taller once fitted.
    QImage image = PeerImageCache::instance()->image(path, QSize(2 * size, 2 * size), &pending);
    if (pending) {
        PeerImageCache::instance()->whenDecoded(path, context, std::move(ready));
        return QPixmap();
    }
    if (image.height() > size)
        image = GetRoundedRectImage(image, size, size, 2, 2);
    return QPixmap::fromImage(image);
}
