#include "MenuIconImage.h"

#include "HVUiHelper.h"

#include <QImage>

QPixmap LoadMenuIcon(const QString& path, int size)
{
    QImage image(path);
    if (image.height() > size)
        image = GetRoundedRectImage(image, size, size, 2, 2);
    return QPixmap::fromImage(image);
}
