#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

class QPainter;
class QWidget;

// Pictures drawn inside table cells.

// Loads a picture file fitted into the cells' size, by its content (the
// formats a chat picture may be) and within a pixel bound. Only resources
// and regular files of a bounded size are read, so a path that names a pipe,
// a device or a file still growing past the bound never stalls a paint.
// Files are decoded off the GUI thread: until the picture is ready the result
// is null, `pending` (when given) is set, and view is repainted once it is.
QImage LoadCellImage(const QString& path, QWidget* view, bool* pending = nullptr);

// Draws image through the program's 30-pixel avatar mask with its top-left
// corner at topLeft; without a loaded mask, the image is scaled to 30 x 30.
void DrawRoundedAvatar(QPainter* painter, const QPoint& topLeft, const QImage& image);
