/*
 * Holds what link cards share: title and tooltip are set at construction, and the rectangles are
 * left for subclasses to fill.
 */
#include "CHVChatViewItemLinkCard.h"

#include "ChatMessage.h"

CHVChatViewItemLinkCard::CHVChatViewItemLinkCard(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemObject(message, data, parent)
{
    if (message)
        m_strTitle = ChatMessage(*message).getBusinessParam(QStringLiteral("linkTitle")).toString();
    setToolTipText(m_strTitle);
}

// Call after drawing, once both rectangles are set.
void CHVChatViewItemLinkCard::registerLinkAndTitle()
{
    registerRegion(4, m_linkRect);
    registerRegion(9, m_cardTitleRect);
}
