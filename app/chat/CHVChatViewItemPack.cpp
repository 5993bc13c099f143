/*
 * Shows packed messages as a plain card with a title and one line of description. The constructor
 * reads both texts from the message's business parameters and rewrites a leading "我：" for readers
 * other than the sender. Painting then draws a square frame without a tail, two elided lines, and
 * registers the whole bubble as one mouse region.
 */
#include "CHVChatViewItemPack.h"

#include <QPainter>

#include "CHVChatView.h"
#include "CListItemWidgetData.h"
#include "ChatMessage.h"
#include "HVUiHelper.h"
#include "IChatViewTalkItemData.h"
#include "PeerText.h"

CHVChatViewItemPack::CHVChatViewItemPack(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemObject(message, data, parent)
{
    setItemType(ITEMTYPE_CARD);
    // Without a message both texts stay empty and the card is drawn blank.
    if (message) {
        const ChatMessage chat(*message);
        m_strTitle = chat.getBusinessParam(QStringLiteral("linkTitle")).toString();
        m_strDesc = chat.getBusinessParam(QStringLiteral("linkDesc")).toString();
        // The sender's client writes its own lines as "我": to anyone else
        // that is the card's sender.
        const QString mine = QStringLiteral("我：");
        const QString sender = CListItemWidgetData::senderNick(message);
        // A description "我：你好" from 小王 reads "小王：你好" for others. Own cards keep "我", and so does a
        // card whose sender has no known nick; text not starting with that prefix is left alone.
        if (!(data && data->isSelf) && !sender.isEmpty() && m_strDesc.startsWith(mine))
            m_strDesc = PeerText::name(sender) + QStringLiteral("：") + m_strDesc.mid(mine.size());
    }
}

QColor CHVChatViewItemPack::bubbleBackgroundColor() const
{
    return m_pChatView ? m_pChatView->getFileBkColor() : QColor();
}

QColor CHVChatViewItemPack::bubbleBorderColor() const
{
    return m_pChatView ? m_pChatView->getFileBorderColor() : QColor();
}

// Replaces the inherited two-part bubble, since this card has no footer to set apart and no tail.
void CHVChatViewItemPack::drawBubble(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setPen(m_pChatView->getBubbleObjectBorderColor());
    painter->setBrush(m_pChatView->getBubbleObjectBkColor());
    painter->drawRect(m_bubbleRect);
    painter->restore();
}

void CHVChatViewItemPack::drawContent(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF& b = m_bubbleRect;
    painter->save();
    painter->setFont(m_pChatView->getMotTitleFont());
    painter->setPen(m_pChatView->getInquiryTextColor());
    // 188 is the card's 200 less 6 at either side. The two 19-pixel lines run from 6 to 44,
    // leaving 6 below in a card 50 high.
    painter->drawText(QRectF(b.left() + 6, b.top() + 6, 188, 19), Qt::AlignLeft | Qt::AlignVCenter,
        GetElidedText(m_strTitle, m_pChatView->getMotTitleFont(), 188));
    painter->setFont(m_pChatView->getAttributeFont());
    painter->setPen(m_pChatView->getInquiryAttributeColor());
    painter->drawText(QRectF(b.left() + 6, b.top() + 25, 188, 19), Qt::AlignLeft | Qt::AlignVCenter,
        GetElidedText(m_strDesc, m_pChatView->getAttributeFont(), 188));
    painter->restore();
    registerRegion(15, b);
}
