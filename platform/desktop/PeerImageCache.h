#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

// Small decoded pictures from outside (bubble previews, avatars) for widgets
// that paint on the GUI thread: the decode runs on the global thread pool
// through PeerImageReader, so a hostile file never blocks painting. A widget
// asks on every paint; while the decode runs it gets a null image and paints
// its placeholder, and `decoded` tells it to ask again. Results, refusals
// included, are kept per file (its size and time) and box. GUI thread only.
class PeerImageCache final : public QObject
{
    Q_OBJECT

public:
    static PeerImageCache* instance();

    // The picture at path fitted into box once decoded; null while its decode
    // runs or when it was refused. `pending` tells the two apart. Pictures
    // compiled into the program are read at once.
    QImage image(const QString& path, const QSize& box, bool* pending = nullptr);
    // Calls `then` once, in context's thread while context lives, when the
    // decode of path finishes.
    void whenDecoded(const QString& path, QObject* context, std::function<void()> then);
    // Forgets every decoded picture (the files may have changed).
    void clear();

signals:
    // A decode asked for by `image` has finished.
    void decoded(const QString& path);

private:
    explicit PeerImageCache(QObject* parent);
    QString keyOf(const QString& path, const QSize& box) const;
    // From the decoding thread through the event queue to finish. Out of line,
    // so that the thread checker's list of Qt's hand-overs can name it: that
    // queue's lock is invisible to the checker.
    Q_NEVER_INLINE void postDecoded(const QString& key, const QString& path, const QImage& image);
    void finish(const QString& key, const QString& path, const QImage& image);

    QCache<QString, QImage> m_images;
    QSet<QString> m_running;
};
