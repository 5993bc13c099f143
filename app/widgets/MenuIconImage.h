#pragma once

#include <QPixmap>
#include <QString>

// The face of the icon buttons: the image at path, reduced to a rounded
// size-by-size square when it is taller than size, else as it is.
QPixmap LoadMenuIcon(const QString& path, int size);
