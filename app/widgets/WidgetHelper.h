#pragma once

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class QProcess;

// Layout and image helpers of the program's widgets.

// The size of a grid of count equal tiles laid out across width; writes the
// row and column counts. A grid without rows is 40 pixels high.
QSize GetGridSize(int width, int count, int itemWidth, int itemHeight, int spacing, int* rows, int* columns);

// The size of text wrapped character by character at maxWidth; line feeds
// are inserted into text where it wraps, carriage returns become line feeds.
QSize GetWrapTextSize(int maxWidth, QString& text, const QFont& font, int minLineHeight);

// Starts the outside image viewer with one "0*test*<images>*<index>"
// argument. program defaults to "Lumvex" in the application's folder.
void OpenImageViewer(QProcess& process, const QString& images, int index, const QString& program = QString());

// Loads path (by name, else from the file's bytes), else defaultPath.
bool LoadImageWithDefault(QImage& image, const QString& path, const QString& defaultPath);
