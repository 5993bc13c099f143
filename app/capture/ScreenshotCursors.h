#pragma once

#include <QColor>
#include <QCursor>

// Colour of the selection outline, its handles and the hover frame.
QColor selectionColor();

// The tool's cursors, built on first use and kept for the whole run.
QCursor defaultScreenshotCursor();
QCursor crosshairCursor();
// A disc of the mosaic brush's size; one cursor per radius is kept.
QCursor circleCursor(int radius);
