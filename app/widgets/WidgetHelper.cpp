/*
 * Computes sizes for tile grids and wrapped text, starts an outside image viewer and loads images
 * with a fallback. The functions keep no state between calls and do not call one another.
 */
#include "WidgetHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QProcess>

QSize GetGridSize(int width, int count, int itemWidth, int itemHeight, int spacing, int* rows, int* columns)
{
    int columnCount = 0;
    // The last tile of a row needs no gap after it, so one spacing is added to the width: 320 wide
    // with tiles of 100 and gaps of 10 gives 330 / 110 = 3 columns, and 7 tiles then need (7 + 2)
    // / 3 = 3 rows.
    if (width >= itemWidth && itemWidth + spacing > 0)
        columnCount = (width + spacing) / (itemWidth + spacing);
    const int rowCount = columnCount > 0 ? (count + columnCount - 1) / columnCount : 0;
    const int height = rowCount < 1 ? 40 : itemHeight * rowCount + spacing * (rowCount - 1);
    if (rows)
        *rows = rowCount;
    if (columns)
        *columns = columnCount;
    return QSize(width, height);
}

QSize GetWrapTextSize(int maxWidth, QString& text, const QFont& font, int minLineHeight)
{
    const QFontMetrics metrics(font);
    const int lineHeight = qMax(metrics.height(), minLineHeight);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    int lineWidth = 0;
    int lineChars = 0;
    int totalHeight = 0;
    int resultWidth = -1;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            resultWidth = qMax(resultWidth, lineWidth);
            lineWidth = 0;
            lineChars = 0;
            totalHeight += lineHeight;
            ++i;
            continue;
        }
        const int w = metrics.horizontalAdvance(c);
        // Such a character fits on no line, and breaking before it would go on forever, so
        // measuring stops with the height reached so far.
        if (w > maxWidth)
            return QSize(maxWidth, totalHeight);
        lineWidth += w;
        // With 25 allowed and characters 10 wide, the third one reaches 30, so the break goes
        // before it.
        if (lineWidth > maxWidth) {
            text.insert(i, QLatin1Char('\n'));
            ++i; // back on the character, which starts the new line
            resultWidth = maxWidth;
            lineWidth = 0;
            lineChars = 0;
            totalHeight += lineHeight;
            continue;
        }
        ++lineChars;
        ++i;
    }
    if (lineChars > 0) {
        totalHeight += lineHeight;
        resultWidth = qMax(resultWidth, lineWidth);
    }
    return QSize(resultWidth, qMax(totalHeight, minLineHeight));
}

void OpenImageViewer(QProcess& process, const QString& images, int index, const QString& program)
{
    // start() refuses a process that is still running, so a viewer left from an earlier call is
    // killed first.
    process.close();
    // Joined, not formatted: the image list may itself hold "%1".
    const QString argument = QStringLiteral("0*test*") + images + QLatin1Char('*') + QString::number(index);
    const QString path
        = program.isEmpty() ? QStringLiteral("%1/Lumvex").arg(QCoreApplication::applicationDirPath()) : program;
    process.start(path, QStringList { argument }, QIODevice::ReadWrite);
}

bool LoadImageWithDefault(QImage& image, const QString& path, const QString& defaultPath)
{
    if (image.load(path))
        return true;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && image.loadFromData(file.readAll()))
        return true;
    // A true result does not tell whether path or defaultPath was loaded.
    return image.load(defaultPath);
}
