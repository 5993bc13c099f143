#pragma once

#include <QImage>
#include <QRect>
#include <QVector>

class QEvent;
class QWidget;

// Layout and mouse handling shared by the yellow-page picture cells.

struct PictureLayout
{
    QVector<QRect> rects; // one per picture, in drawing order
    int neededHeight = 40;
};

// Left to right from the cell's top-left corner with 10-pixel gaps, a new
// line before a picture that would reach past the cell's right edge; the
// needed height covers every line.
PictureLayout LayOutPictures(const QVector<QImage>& pictures, const QRect& cell);

// For a mouse release, the number of the first picture under the pointer
// (-1 for none, and for any other event). A move switches the widget's
// cursor between the arrow and the pointing hand over a picture.
int HandlePictureEvent(QEvent* event, const QVector<QRect>& rects, QWidget* widget);
