#include "OutgoingPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include "ChatMessage.h"
#include "HVOssInterface.h"
#include "HVUiHelper.h"
#include "HVUtils.h"
#include "ImageMessage.h"

Q_LOGGING_CATEGORY(lcOutgoingPicture, "tks")

namespace {

// One thread: pictures go out in the order she chose them.
QThreadPool& pictureThread()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

} // namespace

QString OutgoingPicture::saveSmallerCopy(
    const QString& path, const QString& base, int side, const QString& suffix, QSize* size)
{
    QImageReader reader(path);
    QSize whole = reader.size();
    QImage image;
    if (!whole.isValid()) {
        // No size in its header: the whole picture tells.
        image = reader.read();
        whole = image.size();
    }
    if (size)
        *size = whole;
    if (!whole.isValid() || (whole.width() <= side && whole.height() <= side))
        return QString();
    if (base.isEmpty())
        return QString();
    const QString copyPath = base + suffix;
    QDir().mkpath(QFileInfo(copyPath).absolutePath());
    const QSize fitted = GetImageScaleSize(QSize(side, side), whole);
    if (image.isNull()) {
        // A JPEG is decoded at the smaller size straight away.
        reader.setScaledSize(fitted);
        image = reader.read();
    }
    if (image.size() != fitted && !image.isNull())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull() || !image.save(copyPath)) {
        qCWarning(lcOutgoingPicture) << "could not write the picture's smaller copy";
        return QString();
    }
    return copyPath;
}

HVMessage OutgoingPicture::make(const QString& path, const QString& sessionId, const QString& senderId, int previewSide)
{
    return made(path, sessionId, keyFor(path, senderId), previewSide);
}

OutgoingPicture::Key OutgoingPicture::keyFor(const QString& path, const QString& senderId)
{
    Key key;
    key.url = ChatMessage::makeObjectKey(senderId, HVUtils::getCurrentTimestamp() / 1000, QFileInfo(path).suffix());
    key.localBase = HVOssInterface::GetInstance()->getLocalPath(key.url);
    return key;
}

HVMessage OutgoingPicture::made(const QString& path, const QString& sessionId, const Key& key, int previewSide)
{
    const QFileInfo info(path);
    const QString ext = info.suffix();
    QSize size;
    QString preview = saveSmallerCopy(
        path, key.localBase, previewSide, QStringLiteral("@%1w_%1h.%2").arg(previewSide).arg(ext), &size);
    if (preview.isEmpty())
        preview = path;
    ImageMessage message;
    message.setSessionId(sessionId);
    message.setPicWidth(uint(qMax(0, size.width())));
    message.setPicHeight(uint(qMax(0, size.height())));
    message.setSize(info.size());
    message.setExt(ext);
    message.setUrl(key.url);
    message.setLocalPath(path);
    message.setThumb1000LocalPath(preview);
    return message;
}

void OutgoingPicture::makeLater(const QString& path, const QString& sessionId, const QString& senderId, int previewSide,
    QObject* context, std::function<void(const HVMessage&)> done)
{
    QPointer<QObject> receiver(context);
    // Its key and folder are the session's business: taken here, on the GUI thread.
    const Key key = keyFor(path, senderId);
    pictureThread().start([=, done = std::move(done)] {
        const HVMessage message = made(path, sessionId, key, previewSide);
        // Handed over in the order made: one queue, the application's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, message, done] {
                if (receiver)
                    done(message);
            },
            Qt::QueuedConnection);
    });
}
