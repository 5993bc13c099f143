#pragma once

#include <QSize>
#include <QString>

#include <functional>

#include "HVMessage.h"

class QObject;

// A picture file the user sends, made into its message: its size read, its
// smaller copy written beside the cached object. Reading and scaling a large
// photo takes seconds, so the panel has it made on a thread of its own.
class OutgoingPicture final
{
public:
    // The picture button's message for path, with a copy fitting previewSide
    // x previewSide when it is larger.
    static HVMessage make(const QString& path, const QString& sessionId, const QString& senderId, int previewSide);

    // Saves the picture at path scaled to fit side x side as base plus
    // suffix (base: the cached object's local path); empty when it needs no
    // smaller copy or the copy cannot be written. `size` gets the picture's
    // own size (invalid when it cannot be read). Safe on any thread.
    static QString saveSmallerCopy(
        const QString& path, const QString& base, int side, const QString& suffix, QSize* size);

    // make() on the pictures' own thread, one picture after another in the
    // order asked; `done` runs on the GUI thread, and not at all once context
    // is gone.
    static void makeLater(const QString& path, const QString& sessionId, const QString& senderId, int previewSide,
        QObject* context, std::function<void(const HVMessage&)> done);

private:
    // The object key a picture is uploaded under and its local path.
    struct Key
    {
        QString url;
        QString localBase;
    };
    static Key keyFor(const QString& path, const QString& senderId);
    // The message of path under key; reads and scales, safe on any thread.
    static HVMessage made(const QString& path, const QString& sessionId, const Key& key, int previewSide);
};
