#include "MenuIconImage.h"

#include "HVUiHelper.h"
#include "PeerImageReader.h"

#include <QImage>

QPixmap LoadMenuIcon(const QString& path, int size)
{
    if (size <= 0)
        return QPixmap();
    // Twice the size: a picture taller than the icon stays taller once fitted.
    QImage image = PeerImageReader::read(path, QSize(2 * size, 2 * size), PeerImageReader::kPreviewPixels);
    if (image.height() > size)
        image = GetRoundedRectImage(image, size, size, 2, 2);
    return QPixmap::fromImage(image);
}
