#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

class QWidget;

// Thumbnails of picture files for the yellow-page cells, kept while a file
// stays as it is: a file that changes (a download finishing) is read again,
// an unchanged one is not decoded on every paint.
class Thumbnails
{
public:
    // The file scaled to fit 96 x 70; a null image when it cannot be read or
    // while it is decoded (`pending` set, view repainted once it is ready).
    QImage get(const QString& path, QWidget* view, bool* pending = nullptr);

private:
    struct Entry
    {
        QDateTime modified;
        qint64 size = -1;
        QImage thumbnail;
    };
    QHash<QString, Entry> m_entries;
};
