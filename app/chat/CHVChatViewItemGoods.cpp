/*
 * Paints a goods link as a picture beside its title, with a footer below. The picture is settled
 * once in the constructor, so one that reaches the cache later is not picked up by an existing
 * item. Title and tooltip come from the link card base, which also registers the rectangles that
 * painting stores.
 */
#include "CHVChatViewItemGoods.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "ChatMessage.h"

CHVChatViewItemGoods::CHVChatViewItemGoods(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemLinkCard(message, data, parent)
{
    setItemType(ITEMTYPE_GOODS);
    const QString key
        = message ? ChatMessage(*message).getBusinessParam(QStringLiteral("linkImg")).toString() : QString();
    // The cached goods picture when it has been downloaded; an unsafe key has none.
    const QString cached = key.isEmpty() ? QString() : ChatMessage::cachePathOf(key);
    if (!cached.isEmpty()) {
        const QImage image(cached);
        if (!image.isNull()) {
            // Forced to a square, so a picture of other proportions is distorted rather than
            // cropped.
            m_image = image.scaled(34, 34, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_bGoodsImage = true;
        }
    }
    // Reached without a key, without a cache path, or when the cached file does not load as an
    // image.
    if (!m_bGoodsImage)
        m_image = QImage(QStringLiteral(":/Resources/msgpage/msgIcon/商品.png"));
}

QColor CHVChatViewItemGoods::bubbleBackgroundColor() const
{
    return m_pChatView ? m_pChatView->getSuppleBkColor() : QColor();
}

QColor CHVChatViewItemGoods::bubbleBorderColor() const
{
    return m_pChatView ? m_pChatView->getSuppleBorderColor() : QColor();
}

void CHVChatViewItemGoods::drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    if (isHistoryMode())
        CHVChatViewItemObject::drawBubble(painter, option, widget);
    const QRectF& b = m_bubbleRect;
    // Centres the picture in the 58 pixels above the footer: a height of 34 leaves 12 above it.
    const double top = b.top() + (58 - m_image.height()) / 2;
    painter->drawImage(QPointF(b.left() + 6, top), m_image);
    m_cardTitleRect = QRectF(b.left() + m_image.width() + 10, top, b.width() - m_image.width() - 10, m_image.height());
    painter->setFont(m_pChatView->getInquiryFont());
    painter->setPen(m_pChatView->getInquiryTextColor());
    painter->drawText(m_cardTitleRect, Qt::AlignLeft | Qt::AlignVCenter, m_strTitle);

    m_linkRect = drawCardFooter(painter, b, QStringLiteral("商品"), QStringLiteral("查看"));
    // Must follow the footer, since both stored rectangles have to be those of this paint.
    registerLinkAndTitle();
    painter->restore();
}
