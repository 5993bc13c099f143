#include "CHVChatViewItemImg.h"

#include <QApplication>
#include <QBuffer>
#include <QCache>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QtConcurrent>

#include "CHVChatView.h"
#include "ChatMessage.h"
#include "HVMessage.h"
#include "HVUiHelper.h"
#include "PeerImageCache.h"
#include "PeerImageReader.h"

namespace {

constexpr int kInset = 6;
constexpr int kEmptySize = 32;
constexpr unsigned int kViewCode = 7;

bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The viewer's answers for pictures already asked about, by file (its path,
// size and time): a room opened again shows its previews at once. GUI
// thread only.
QCache<QString, bool>& viewerAnswers()
{
    static QCache<QString, bool> answers(4096);
    return answers;
}

QString viewerAnswerKey(const QString& path)
{
    const QFileInfo info(path);
    return path + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n')
        + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Asks the reader's threads whether the viewer takes the picture at path;
// the answer comes to `answer`. Out of line, as is the answer's read below,
// so that the thread checker's list of Qt's hand-overs can name them: the
// pool's and the future's locks are invisible to the checker.
Q_NEVER_INLINE void askViewerOnReaderThreads(QFutureWatcher<bool>* answer, const QString& path)
{
    answer->setFuture(QtConcurrent::run(PeerImageReader::threads(), [path] {
        return PeerImageReader::refusedByItsHeader(path, QSize(), PeerImageReader::kViewerPixels);
    }));
}

Q_NEVER_INLINE bool viewerAnswerOf(const QFutureWatcher<bool>* answer)
{
    return answer->result();
}

} // namespace

CHVChatViewItemImg::CHVChatViewItemImg(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemTalk(message, data, parent)
{
    setItemType(ITEMTYPE_IMAGE);
}

void CHVChatViewItemImg::loadImage()
{
    if (!m_pMessage)
        return;
    const ChatMessage chat(*m_pMessage);
    // A picture sent from the input box (a pasted screenshot) has only its small picture.
    QString thumb = chat.getThumb1000LocalPath();
    if (thumb.isEmpty())
        thumb = chat.getThumbLocalPath();
    const int state = chat.getFileState();
    const bool present = fileExists(thumb);
    // A whole picture the viewer refuses as too large is shown by its
    // smaller copy, here as in the viewer, whoever sent it and whatever its
    // transfer's state; the placeholder only where the preview would be that
    // whole itself, or while that answer is on its way (as for a preview not
    // decoded yet).
    bool asking = false;
    const bool refused = thumb == chat.getLocalPath() && viewerRefuses(thumb, &asking);
    const bool held = refused || asking;
    // Nothing new: same preview already shown, or still missing in the same state.
    if (thumb == m_strThumbPath && held == m_bRefused
        && (m_bHavePreview || (!present && state == m_nLastState)))
        return;
    m_strThumbPath = thumb;
    m_nLastState = state;
    m_bRefused = held;
    const QSize before = m_image.size();
    // Decoded off the GUI thread: a peer's picture may claim any size. One
    // sender's large pictures take turns with another's.
    bool decoding = false;
    QImage image = present && !held
        ? PeerImageCache::instance()->image(thumb, GetImageThumbBox(), &decoding, m_pMessage->getSenderId())
        : QImage();
    if (decoding)
        relayoutWhenDecoded(thumb);
    m_bHavePreview = !image.isNull();
    if (m_bHavePreview) {
        m_strShownPath = thumb;
    } else {
        if (held || state == ChatMessage::FileNone || state == ChatMessage::FilePresent)
            m_strShownPath = QString::fromLatin1(kPlaceholder);
        else if (state == ChatMessage::FileDownloading)
            m_strShownPath = QString::fromLatin1(kDownloading);
        image = PeerImageCache::instance()->image(m_strShownPath, GetImageThumbBox());
    }
    m_image = image;
    if (m_pChatView && m_image.size() != before && !before.isEmpty()) {
        CHVChatView* view = m_pChatView;
        QMetaObject::invokeMethod(
            view, [view]() { view->updateItems(); }, Qt::QueuedConnection);
    }
}

bool CHVChatViewItemImg::viewerRefuses(const QString& path, bool* asking)
{
    if (!fileExists(path))
        return false;
    // The header only, once a path: painting asks on every frame. A JPEG's
    // header is read through the whole file, which a large or slow file
    // makes long: read on the reader's threads, never while painting.
    if (path != m_strCheckedPath) {
        m_strCheckedPath = path;
        const QString key = viewerAnswerKey(path);
        if (const bool* known = viewerAnswers().object(key)) {
            m_bCheckedRefused = *known;
            m_bCheckAsked = false;
        } else {
            m_bCheckedRefused = false;
            m_bCheckAsked = true;
            auto* answer = new QFutureWatcher<bool>(this);
            connect(answer, &QFutureWatcher<bool>::finished, this, [this, answer, path, key] {
                answer->deleteLater();
                const bool refused = viewerAnswerOf(answer);
                viewerAnswers().insert(key, new bool(refused));
                // A later path asked meanwhile: its own answer counts.
                if (path != m_strCheckedPath)
                    return;
                m_bCheckAsked = false;
                m_bCheckedRefused = refused;
                loadImage();
                update();
            });
            askViewerOnReaderThreads(answer, path);
        }
    }
    *asking = m_bCheckAsked;
    return m_bCheckedRefused;
}

void CHVChatViewItemImg::relayoutWhenDecoded(const QString& path)
{
    if (m_strDecoding == path)
        return;
    m_strDecoding = path;
    PeerImageCache::instance()->whenDecoded(path, this, [this] {
        m_strDecoding.clear();
        if (m_pChatView)
            m_pChatView->updateItems();
    });
}

QSize CHVChatViewItemImg::contentSize(int /*maxWidth*/)
{
    loadImage();
    return m_image.isNull() ? QSize(kEmptySize, kEmptySize) : m_image.size();
}

void CHVChatViewItemImg::drawBubble(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    drawTalkFrame(painter, m_pChatView->getBubbleOtherBorderColor(), m_pChatView->getBubbleOtherBkColor());
}

void CHVChatViewItemImg::drawContent(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_pMessage)
        return;
    loadImage();
    const int inset = isHistoryMode() ? 0 : kInset;
    const QRectF r = m_bubbleRect.adjusted(inset, inset, -inset, -inset);
    painter->save();
    painter->drawImage(r.topLeft(), m_image);
    if (isSelected())
        painter->fillRect(r, m_pChatView->getSelectedImageColor());
    registerRegion(kViewCode, r);
    painter->restore();
}

void CHVChatViewItemImg::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        if (it.key() != kViewCode || !it.value().m_bEnabled || !it.value().m_rect.contains(event->pos()))
            continue;
        if (m_pChatView)
            m_pChatView->doItemNotify(int(kViewCode), this);
    }
    CHVChatViewItemTalk::mouseReleaseEvent(event);
}

QString CHVChatViewItemImg::getSelectedText()
{
    if (!isSelected() || !m_pMessage)
        return QString();
    const QString local = ChatMessage(*m_pMessage).getLocalPath();
    return fileExists(local) ? local : m_strShownPath;
}

void CHVChatViewItemImg::copyToClipboard()
{
    if (!m_pMessage)
        return;
    const ChatMessage chat(*m_pMessage);
    QString path = chat.getLocalPath();
    if (!fileExists(path))
        path = chat.getThumb1000LocalPath();
    if (!fileExists(path))
        path = chat.getThumbLocalPath();
    const QString text = QStringLiteral("OSS_OBJ:") + chat.getUrl();
    if (!fileExists(path)) {
        auto* data = new QMimeData;
        data->setText(text);
        QApplication::clipboard()->setMimeData(data);
        return;
    }
    // A proper file URL: escapes what the path holds, works on every system.
    const QString html = QStringLiteral("<html><body><DIV><IMG src=\"%1\"></DIV></body></html>")
                             .arg(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    CopyPictureToClipboard(path, [text, html](const QImage& image) {
        auto* data = new QMimeData;
        data->setImageData(image);
        data->setHtml(html);
        data->setText(text);
        return data;
    });
}
