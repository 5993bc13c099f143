#include "DesktopTools.h"

#include "ChatMessage.h"
#include "ImageMessage.h"

#include "ExeFileVersion.h"
#include "GlobalShortcut.h"
#include "HVMessage.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "IDataPersitenceService.h"
#include "ImageToolResources.h"
#include "PeerImageReader.h"
#include "QtImageViewer.h"
#include "QtScreenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace {

constexpr auto kPreviewPauseMs = 600;
// The mid-grey a decoder fills in for image data not yet received.
constexpr QRgb kMissingPixel = 0xFF808080;
constexpr auto kThumbSuffix = "_thumbnail1000";

uint sizeOf(const ChatMessage& m)
{
    return uint(qMax<qint64>(0, m.getSize()));
}

uint picWidth(const ChatMessage& m)
{
    return m.getBusinessParam(QStringLiteral("picWidth")).toUInt();
}

uint picHeight(const ChatMessage& m)
{
    return m.getBusinessParam(QStringLiteral("picHeight")).toUInt();
}

bool isNonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.size() > 0;
}

QString thumbKey(const HVMessage& m)
{
    return m.getID() + QLatin1String(kThumbSuffix);
}

HVOssInterface* oss()
{
    return HVOssInterface::GetInstance();
}

void saveMessage(HVMessage& m)
{
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveMessage(&m);
}

// What a preview is composed from, taken on the GUI thread.
struct PreviewSource
{
    QString messageId;
    uint size = 0;
    QSize picture;
    QString thumbPath;
    QString thumb1000Path;
};

QImage composePreviewImage(const PreviewSource& source)
{
    QSize canvasSize = source.picture;
    // The size is the sender's word: never a canvas beyond what the viewer shows.
    if (source.size >= uint(kWholeImageLimit)
        || qint64(canvasSize.width()) * canvasSize.height() > PeerImageReader::kPreviewPixels)
        canvasSize = canvasSize.scaled(QSize(kReducedImageSide, kReducedImageSide), Qt::KeepAspectRatio);
    QImage canvas(canvasSize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);

    const QImage thumb = isNonEmptyFile(source.thumbPath)
        ? PeerImageReader::read(source.thumbPath, canvas.size(), PeerImageReader::kPreviewPixels)
        : QImage();
    if (!thumb.isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(canvas.rect(), thumb);
    }
    if (!source.thumb1000Path.isEmpty()) {
        const QImage partial = PeerImageReader::read(
            source.thumb1000Path + QStringLiteral(".temp"), QSize(), PeerImageReader::kPreviewPixels);
        if (!partial.isNull()) {
            const QImage received = partial.convertToFormat(QImage::Format_ARGB32);
            const int width = qMin(received.width(), canvas.width());
            const int height = qMin(received.height(), canvas.height());
            for (int y = 0; y < height; ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(received.constScanLine(y));
                auto* to = reinterpret_cast<QRgb*>(canvas.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    if (from[x] != kMissingPixel)
                        to[x] = from[x];
                }
            }
        }
        const QImage complete
            = isNonEmptyFile(source.thumb1000Path) ? PeerImageReader::read(source.thumb1000Path) : QImage();
        if (!complete.isNull())
            return complete;
    }
    return canvas;
}

// The viewer and the messages it pages through. Transfer signals reach it
// queued, so all of this is touched on the GUI thread only.
class ImageViewerFeeder final : public QObject
{
public:
    QtImageViewer* viewer = nullptr;
    // Copies share their parameters with the caller's messages, so a
    // message the caller deletes never leaves a dangling entry here.
    QList<ChatMessage> messages;
    std::atomic<bool> previewBusy { false };
    // Counts finished downloads: a preview composed before one finished must
    // not replace the finished picture when it arrives after it.
    quint64 finishedDownloads = 0;
    std::function<QRect()> areaSource;

    ChatMessage* currentMessage()
    {
        if (!viewer)
            return nullptr;
        const int index = viewer->currentIndex();
        return index >= 0 && index < messages.size() ? &messages[index] : nullptr;
    }

    // The shown message with its file state refreshed, the source button
    // hidden; null when there is nothing to show.
    ChatMessage* refreshedCurrent()
    {
        ChatMessage* message = currentMessage();
        if (!viewer)
            return nullptr;
        viewer->hideViewSourceButton();
        if (message)
            ChatMessage::updateFileState(message);
        return message;
    }

    // Shows a file that is already on disk in place of the current picture.
    void showFile(const QString& path)
    {
        viewer->showProgress(-1);
        viewer->imageList()[viewer->currentIndex()] = path;
    }

    void onIndexChanged();
    void onViewSource();
    void onDownloadProgress(const HVFileInfo& file, uint progress);
    void onDownloadFinished(const HVFileInfo& file, uint result);
};

ImageViewerFeeder* feeder()
{
    static ImageViewerFeeder* instance = [] {
        auto* created = new ImageViewerFeeder;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            created->moveToThread(app->thread());
            created->setParent(app);
        }
        return created;
    }();
    return instance;
}

ScreenCapturer& screenCapturer()
{
    static ScreenCapturer capturer;
    return capturer;
}

void ImageViewerFeeder::onIndexChanged()
{
    ChatMessage* message = refreshedCurrent();
    if (!message)
        return;
    const QString local = message->getLocalPath();
    const QString thumb = message->getThumb1000LocalPath();
    if (isNonEmptyFile(local)) {
        // A whole picture too large to show is shown by its smaller copy, as
        // the receivers see it (the header only: a picture with such a copy
        // is a large one, read here once a look).
        const bool byItsCopy = thumb != local && isNonEmptyFile(thumb) && PeerImageReader::refusedByItsHeader(local)
            && PeerImageReader::claimedSize(thumb).isValid();
        showFile(byItsCopy ? thumb : local);
        return;
    }
    // The header only: the picture itself is decoded off the GUI thread.
    if (isNonEmptyFile(thumb) && PeerImageReader::claimedSize(thumb).isValid()) {
        showFile(thumb);
        viewer->setSourceImageSize(int(sizeOf(*message)));
        return;
    }
    const auto task = getMessageImage(message);
    viewer->showProgress(task ? int(task->progress.load()) : 0);
}

void ImageViewerFeeder::onViewSource()
{
    ChatMessage* message = refreshedCurrent();
    if (!message)
        return;
    const QString local = message->getLocalPath();
    if (isNonEmptyFile(local)) {
        showFile(local);
        viewer->updateViewImage();
        return;
    }
    auto task = oss()->getTaskItem(message->getID());
    if (!task) {
        ChatMessage::downloadAttachment(message);
        task = oss()->getTaskItem(message->getID());
    }
    viewer->showProgress(task ? int(task->progress.load()) : 0);
}

void ImageViewerFeeder::onDownloadProgress(const HVFileInfo& file, uint progress)
{
    if (!viewer || !viewer->isVisible())
        return;
    ChatMessage* message = currentMessage();
    if (!message)
        return;
    const bool reduced = file.key_id == thumbKey(*message);
    const bool whole = file.key_id == message->getID();
    if (!reduced && !whole)
        return;
    viewer->showProgress(int(progress));
    if (whole && sizeOf(*message) >= uint(kWholeImageLimit))
        return;
    if (previewBusy.exchange(true))
        return;

    PreviewSource source;
    source.messageId = message->getID();
    source.size = sizeOf(*message);
    source.picture = QSize(int(picWidth(*message)), int(picHeight(*message)));
    source.thumbPath = message->getThumbLocalPath();
    source.thumb1000Path = message->getThumb1000LocalPath();
    const quint64 finishedBefore = finishedDownloads;
    // The reader's own threads: its decodes may wait there for their bytes.
    PeerImageReader::threads()->start([this, source, finishedBefore] {
        const QImage preview = composePreviewImage(source);
        QMetaObject::invokeMethod(
            this,
            [this, preview, id = source.messageId, finishedBefore] {
                ChatMessage* shown = currentMessage();
                if (shown && shown->getID() == id && finishedDownloads == finishedBefore)
                    viewer->setViewImage(preview);
            },
            Qt::QueuedConnection);
        // At most one preview about every 600 ms while a download runs.
        QThread::msleep(kPreviewPauseMs);
        previewBusy = false;
    });
}

void ImageViewerFeeder::onDownloadFinished(const HVFileInfo& file, uint result)
{
    ++finishedDownloads;
    if (!viewer || !viewer->isVisible())
        return;
    ChatMessage* message = currentMessage();
    if (!message || file.msg_id != message->getID())
        return;
    viewer->showProgress(-1);
    if (result == 200)
        viewer->updateViewImage();
}

} // namespace

void createImageViewer()
{
    ImageViewerFeeder* f = feeder();
    if (f->viewer)
        return;
    qRegisterMetaType<HVFileInfo>("HVFileInfo");
    initImageToolResources();
    f->viewer = new QtImageViewer;
    f->viewer->setWindowTitle(QStringLiteral("图片查看"));
    QObject::connect(f->viewer, &QtImageViewer::viewIndexChanged, f, [f] { f->onIndexChanged(); });
    QObject::connect(f->viewer, &QtImageViewer::viewSourceImage, f, [f] { f->onViewSource(); });
    static bool transfersConnected = false;
    if (!transfersConnected) {
        transfersConnected = true;
        const HVOssEvent* events = oss()->eventObject();
        QObject::connect(
            events, &HVOssEvent::DownloadProcess, f,
            [f](const HVFileInfo& file, uint progress) { f->onDownloadProgress(file, progress); },
            Qt::QueuedConnection);
        QObject::connect(
            events, &HVOssEvent::DownloadFinished, f,
            [f](const HVFileInfo& file, uint result) { f->onDownloadFinished(file, result); }, Qt::QueuedConnection);
    }
}

QtImageViewer* imageViewer()
{
    return feeder()->viewer;
}

void destroyImageViewer()
{
    ImageViewerFeeder* f = feeder();
    delete f->viewer;
    f->viewer = nullptr;
}

void setImageViewerAreaSource(std::function<QRect()> source)
{
    feeder()->areaSource = std::move(source);
}

void showImageViewer(const QStringList& paths, int index)
{
    createImageViewer();
    ImageViewerFeeder* f = feeder();
    const QRect area = f->areaSource ? f->areaSource() : QRect();
    if (area.isValid())
        f->viewer->setAvailableRect(area);
    else
        f->viewer->resetAvailableRect();
    f->viewer->setAutoResize(true);
    f->viewer->setImageList(paths, index);
    f->viewer->show();
    f->viewer->activateWindow();
}

void showImageMessages(const QList<HVMessage*>& messages, int index)
{
    QList<ChatMessage> copies;
    for (HVMessage* message : messages) {
        if (message)
            copies.append(ChatMessage(*message));
    }
    feeder()->messages = copies;
    QStringList paths;
    for (int i = 0; i < copies.size(); ++i)
        paths << QString();
    showImageViewer(paths, index);
}

void showImageFiles(const QStringList& paths, int index)
{
    QList<ImageMessage> messages;
    for (const QString& path : paths) {
        ImageMessage message;
        message.setID(path);
        message.setUrl(path);
        if (QFileInfo::exists(path))
            message.setLocalPath(path);
        message.setTempParam(QStringLiteral("isTemp"), true);
        messages.append(message);
    }
    QList<HVMessage*> pointers;
    for (ImageMessage& message : messages)
        pointers << &message;
    showImageMessages(pointers, index);
}

std::shared_ptr<TaskItem> getMessageImage(HVMessage* message)
{
    if (!message)
        return nullptr;
    ChatMessage m(*message);
    if (isNonEmptyFile(m.getLocalPath()))
        return nullptr;
    if (sizeOf(m) == 0 || picWidth(m) == 0) {
        const ImageInfo info = oss()->getImageInfo(m.getUrl());
        m.setSize(info.fileSize);
        m.setPicWidth(info.width);
        m.setPicHeight(info.height);
        saveMessage(m);
    }
    if (sizeOf(m) < uint(kWholeImageLimit)) {
        auto task = oss()->getTaskItem(m.getID());
        if (!task) {
            ChatMessage::downloadAttachment(&m);
            task = oss()->getTaskItem(m.getID());
        }
        m.setThumb1000LocalPath(m.getLocalPath());
        return task;
    }
    const QString key = thumbKey(m);
    auto task = oss()->getTaskItem(key);
    if (!task) {
        HVFileInfo info;
        info.url = m.getUrl() + QStringLiteral("@%1w_%1h.jpg").arg(kReducedImageSide);
        info.local_path = ChatMessage::cachePathOf(info.url);
        if (info.local_path.isEmpty())
            return nullptr;
        info.msg_id = m.getID();
        info.key_id = key;
        m.setThumb1000LocalPath(info.local_path);
        m.setFileState(ChatMessage::FileDownloading);
        oss()->AddTask(info, TaskDownload, TaskPriorNormal);
    }
    return task;
}

void setScreenCapturer(ScreenCapturer capturer)
{
    screenCapturer() = std::move(capturer);
}

std::shared_ptr<QPixmap> captureScreen()
{
    createImageViewer();
    const ScreenCapturer& capturer = screenCapturer();
    return capturer ? capturer() : QtScreenshot::capture();
}

void copyScreenToClipboard()
{
    const auto picture = captureScreen();
    if (picture && !picture->isNull())
        QGuiApplication::clipboard()->setPixmap(*picture, QClipboard::Clipboard);
}

bool registerScreenshotHotKey()
{
    GlobalShortcut* shortcut = GlobalShortcut::instance();
    const bool registered
        = shortcut->registerHotKey(QKeySequence::fromString(QStringLiteral("ALT+A"), QKeySequence::NativeText));
    static bool connected = false;
    if (!connected) {
        connected = true;
        // The key arrives inside the X event filter: the tool, which runs its
        // own event loop, starts once that has returned.
        QObject::connect(
            shortcut, &GlobalShortcut::keyPress, shortcut,
            [shortcut](QKeyEvent) { QTimer::singleShot(0, shortcut, [] { copyScreenToClipboard(); }); },
            Qt::DirectConnection);
    }
    return registered;
}

QString getAppFileVersion()
{
    return getExeFileVersion();
}
