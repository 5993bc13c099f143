#include "PeerImageCache.h"

#include "PeerImageReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

// Decoded bytes kept: a few screens of avatars and previews.
constexpr int kCacheBytes = 48 * 1024 * 1024;
// How long a file's size and time are trusted before it is looked at again.
constexpr qint64 kStampMs = 1000;
// Files whose size and time are remembered; beyond it they are read anew.
constexpr int kMaxStamps = 4096;

// ":name" is a resource too, for QFile as for the program's icon buttons.
bool isResource(const QString& path)
{
    return path.startsWith(QLatin1Char(':'));
}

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
    m_clock.start();
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

QString PeerImageCache::keyOf(const QString& path, const QSize& box)
{
    // Pictures compiled into the program never change.
    if (isResource(path))
        return QStringLiteral("%1|%2x%3").arg(path).arg(box.width()).arg(box.height());
    const qint64 now = m_clock.elapsed();
    auto stamp = m_stamps.find(path);
    if (stamp == m_stamps.end() || now - stamp->readAt >= kStampMs) {
        if (stamp == m_stamps.end() && m_stamps.size() >= kMaxStamps)
            m_stamps.clear();
        const QFileInfo info(path);
        stamp = m_stamps.insert(path, Stamp{info.size(), info.lastModified().toMSecsSinceEpoch(), now});
    }
    return QStringLiteral("%1|%2|%3|%4x%5")
        .arg(path)
        .arg(stamp->size)
        .arg(stamp->modified)
        .arg(box.width())
        .arg(box.height());
}

QImage PeerImageCache::image(const QString& path, const QSize& box, bool* pending, const QString& source)
{
    if (pending)
        *pending = false;
    if (path.isEmpty())
        return QImage();
    const QString key = keyOf(path, box);
    if (const QImage* cached = m_images.object(key))
        return *cached;
    if (isResource(path)) {
        const QImage image = PeerImageReader::read(path, box);
        m_images.insert(key, new QImage(image), costOf(image));
        return image;
    }
    if (pending)
        *pending = true;
    if (m_running.contains(key))
        return QImage();
    m_running.insert(key);
    PeerImageReader::readLater(
        path, box, PeerImageReader::kPreviewPixels,
        [this, generation = m_generation, key, path](
            const QImage& image) { postDecoded(generation, key, path, image); },
        source);
    return QImage();
}

void PeerImageCache::postDecoded(quint64 generation, const QString& key, const QString& path, const QImage& image)
{
    QMetaObject::invokeMethod(
        this, [this, generation, key, path, image] { finish(generation, key, path, image); },
        Qt::QueuedConnection);
}

void PeerImageCache::finish(quint64 generation, const QString& key, const QString& path, const QImage& image)
{
    // A decode started before clear() may have read the file as it was.
    if (generation != m_generation || !m_running.remove(key))
        return;
    // A result larger than the whole cache would be dropped at once and
    // decoded again at every paint: it is remembered as refused.
    if (costOf(image) > m_images.maxCost())
        m_images.insert(key, new QImage(), 1);
    else
        m_images.insert(key, new QImage(image), costOf(image));
    emit decoded(path);
    const QVector<Waiter> waiters = m_waiters.take(path);
    for (const Waiter& waiter : waiters) {
        // An earlier waiter's call may have deleted this one's context.
        if (waiter.context)
            QMetaObject::invokeMethod(waiter.context.data(), waiter.then, Qt::AutoConnection);
    }
}

void PeerImageCache::whenDecoded(const QString& path, QObject* context, std::function<void()> then)
{
    if (!context)
        return;
    QVector<Waiter>& waiters = m_waiters[path];
    waiters.erase(std::remove_if(waiters.begin(), waiters.end(), [](const Waiter& w) { return w.context.isNull(); }),
        waiters.end());
    for (Waiter& waiter : waiters) {
        if (waiter.context == context) {
            waiter.then = std::move(then);
            return;
        }
    }
    waiters.append(Waiter{context, std::move(then)});
}

void PeerImageCache::clear()
{
    m_images.clear();
    m_stamps.clear();
    // Decodes under way finish into nothing; the next ask starts them anew.
    m_running.clear();
    ++m_generation;
}
