#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

// Small decoded pictures from outside (bubble previews, avatars) for widgets
// that paint on the GUI thread: the decode runs on PeerImageReader's own
// threads, so a hostile file never blocks painting. A widget
// asks on every paint; while the decode runs it gets a null image and paints
// its placeholder, and `decoded` tells it to ask again. Results, refusals
// included, are kept per file (its size and time, looked at again after a
// second at most) and box; a result too large to keep counts as a refusal, so
// a file is decoded once however often it is painted. GUI thread only.
class PeerImageCache final : public QObject
{
    Q_OBJECT

public:
    static PeerImageCache* instance();

    // The picture at path fitted into box once decoded; null while its decode
    // runs or when it was refused. `pending` tells the two apart. Pictures
    // compiled into the program are read at once (and kept). `source` names
    // the peer the picture came from: large decodes of different peers take
    // turns.
    QImage image(const QString& path, const QSize& box, bool* pending = nullptr, const QString& source = QString());
    // Calls `then` once, in context's thread while context lives, when the
    // decode of path finishes. Painting asks again and again: a context waits
    // once per path, its newest `then` replacing an earlier one.
    void whenDecoded(const QString& path, QObject* context, std::function<void()> then);
    // Forgets every decoded picture (the files may have changed).
    void clear();

signals:
    // A decode asked for by `image` has finished.
    void decoded(const QString& path);

private:
    // A file's size and time, and when they were read.
    struct Stamp
    {
        qint64 size = 0;
        qint64 modified = 0;
        qint64 readAt = 0;
    };
    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void()> then;
    };

    explicit PeerImageCache(QObject* parent);
    QString keyOf(const QString& path, const QSize& box);
    // From the decoding thread through the event queue to finish. Out of line,
    // so that the thread checker's list of Qt's hand-overs can name it: that
    // queue's lock is invisible to the checker.
    Q_NEVER_INLINE void postDecoded(quint64 generation, const QString& key, const QString& path, const QImage& image);
    void finish(quint64 generation, const QString& key, const QString& path, const QImage& image);

    QCache<QString, QImage> m_images;
    QSet<QString> m_running;
    // Painting asks many times a second: a file is looked at once a second.
    QHash<QString, Stamp> m_stamps;
    QElapsedTimer m_clock;
    QHash<QString, QVector<Waiter>> m_waiters;
    // Counts clear(): a decode started before it finishes into nothing.
    quint64 m_generation = 0;
};
