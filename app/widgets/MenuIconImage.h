#pragma once

#include <QPixmap>
#include <QString>

// The face of the icon buttons: the image at path, reduced to a rounded
// size-by-size square when it is taller than size, else as it is. Menu icons
// can be files the server sent: they are read by the rules of pictures from
// outside, fitted at decode to a box twice the icon's size.
QPixmap LoadMenuIcon(const QString& path, int size);
