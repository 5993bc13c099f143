/*
 * Shows one expression picture in a square of kFaceSize. The layout step, contentSize, fetches the
 * picture from the shared cache and decides whether there is anything to paint, so it has to run
 * before drawContent. While a file is still being decoded the item takes the size of its path as
 * text, and the view is laid out again later.
 */
#include "CHVChatViewItemFace.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "CHVChatView.h"
#include "HVMessage.h"
#include "PeerImageCache.h"

// A path given by the caller wins over the message's body; the test on message keeps a null one
// from being read.
CHVChatViewItemFace::CHVChatViewItemFace(
    HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent, const QString& imagePath)
    : CHVChatViewItemTalk(message, data, parent)
    , m_strPath(!imagePath.isEmpty() || !message ? imagePath : message->getBody())
{
    setItemType(ITEMTYPE_EXPRESSION);
}

QSize CHVChatViewItemFace::contentSize(int /*maxWidth*/)
{
    // The path is the message's word: read bounded, and a file off the GUI
    // thread (the view is laid out again once it is ready).
    bool decoding = false;
    m_image = PeerImageCache::instance()->image(m_strPath, QSize(kFaceSize, kFaceSize), &decoding);
    if (decoding && m_pChatView) {
        // The callback captures the view and not this item, so it stays valid if the item is gone
        // by then.
        CHVChatView* view = m_pChatView;
        PeerImageCache::instance()->whenDecoded(m_strPath, view, [view] { view->updateItems(); });
    }
    m_bLoaded = !m_image.isNull();
    if (m_bLoaded) {
        // The ratio is kept, so a picture twice as wide as high fills only half the height, yet
        // the full square is reserved.
        m_image = m_image.scaled(kFaceSize, kFaceSize, Qt::KeepAspectRatio, Qt::FastTransformation);
        return QSize(kFaceSize, kFaceSize);
    }
    const QFontMetrics metrics(m_pChatView ? m_pChatView->getTextFont() : QFont());
    return QSize(metrics.horizontalAdvance(m_strPath), metrics.height());
}

void CHVChatViewItemFace::drawContent(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_bLoaded)
        return;
    if (isSelected()) {
        painter->save();
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_bubbleRect);
        painter->restore();
        // Tinting works on a copy, which leaves m_image plain for when the selection ends.
        QImage tinted = m_image;
        painter->drawImage(m_bubbleRect.topLeft(), selectedImage(tinted));
    } else {
        painter->drawImage(m_bubbleRect.topLeft(), m_image);
    }
}

void CHVChatViewItemFace::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A left press on the picture selects it and ends here; other presses go to the base class.
    if (event->button() == Qt::LeftButton && m_bubbleRect.contains(event->pos())) {
        setSelected(true);
        return;
    }
    CHVChatViewItemTalk::mousePressEvent(event);
}
