#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QObject;

// The face of the icon buttons: the image at path, reduced to a rounded
// size-by-size square when it is taller than size, else as it is. Menu icons
// can be files the server sent: they are read by the rules of pictures from
// outside, fitted at decode to a box twice the icon's size, and decoded off
// the GUI thread (PeerImageCache). Until such a file is decoded the face is
// empty, and `ready` is called once in context's thread when asking again
// gives it. The program's own pictures come at once.
QPixmap LoadMenuIcon(const QString& path, int size, QObject* context, std::function<void()> ready);
