#include "Thumbnails.h"

#include "CellImage.h"

#include <QFileInfo>

namespace {

constexpr int kMaxEntries = 256;

} // namespace

QImage Thumbnails::get(const QString& path, QWidget* view, bool* pending)
{
    if (pending)
        *pending = false;
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    const auto it = m_entries.constFind(path);
    if (it != m_entries.constEnd() && it->modified == modified && it->size == size)
        return it->thumbnail;
    bool decoding = false;
    QImage image = LoadCellImage(path, view, &decoding);
    if (decoding) {
        if (pending)
            *pending = true;
        return image;
    }
    if (!image.isNull())
        image = image.scaled(96, 70, Qt::KeepAspectRatio, Qt::FastTransformation);
    if (m_entries.size() >= kMaxEntries)
        m_entries.clear();
    m_entries.insert(path, Entry { modified, size, image });
    return image;
}
