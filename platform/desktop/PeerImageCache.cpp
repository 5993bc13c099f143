#include "PeerImageCache.h"

#include "PeerImageReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThreadPool>

#include <memory>

namespace {

// Decoded bytes kept: a few screens of avatars and previews.
constexpr int kCacheBytes = 48 * 1024 * 1024;

int costOf(const QImage& image)
{
    return int(qMax<qint64>(1, image.sizeInBytes()));
}

} // namespace

PeerImageCache* PeerImageCache::instance()
{
    // Lives as long as the process: a decode that ends during the exit still
    // posts its result to a live object.
    static PeerImageCache* cache = new PeerImageCache(nullptr);
    return cache;
}

PeerImageCache::PeerImageCache(QObject* parent)
    : QObject(parent)
{
    m_images.setMaxCost(kCacheBytes);
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

QString PeerImageCache::keyOf(const QString& path, const QSize& box) const
{
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3|%4x%5")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(box.width())
        .arg(box.height());
}

QImage PeerImageCache::image(const QString& path, const QSize& box, bool* pending)
{
    if (pending)
        *pending = false;
    if (path.isEmpty())
        return QImage();
    if (path.startsWith(QLatin1String(":/")))
        return PeerImageReader::read(path, box);
    const QString key = keyOf(path, box);
    if (const QImage* cached = m_images.object(key))
        return *cached;
    if (pending)
        *pending = true;
    if (m_running.contains(key))
        return QImage();
    m_running.insert(key);
    QThreadPool::globalInstance()->start([this, key, path, box] {
        const QImage image = PeerImageReader::read(path, box, PeerImageReader::kPreviewPixels);
        postDecoded(key, path, image);
    });
    return QImage();
}

void PeerImageCache::postDecoded(const QString& key, const QString& path, const QImage& image)
{
    QMetaObject::invokeMethod(
        this, [this, key, path, image] { finish(key, path, image); }, Qt::QueuedConnection);
}

void PeerImageCache::finish(const QString& key, const QString& path, const QImage& image)
{
    if (!m_running.remove(key))
        return;
    m_images.insert(key, new QImage(image), costOf(image));
    emit decoded(path);
}

void PeerImageCache::whenDecoded(const QString& path, QObject* context, std::function<void()> then)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &PeerImageCache::decoded, context,
        [path, connection, then = std::move(then)](const QString& decoded) {
            if (decoded != path)
                return;
            QObject::disconnect(*connection);
            then();
        });
}

void PeerImageCache::clear()
{
    m_images.clear();
    // Decodes under way finish into nothing; the next ask starts them anew.
    m_running.clear();
}
