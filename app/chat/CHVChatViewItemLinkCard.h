#pragma once

#include "CHVChatViewItemObject.h"

// A link card of fixed size: the title the message names as "linkTitle" (also
// the card's tooltip) over a footer with the card's link.
class CHVChatViewItemLinkCard : public CHVChatViewItemObject
{
    Q_OBJECT

public:
    CHVChatViewItemLinkCard(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString getSelectedText() override { return QString(); }
    QString title() const { return m_strTitle; }
    QRectF linkRect() const { return m_linkRect; }
    // The card's own title, apart from the bubble's sender line (titleRect).
    QRectF cardTitleRect() const { return m_cardTitleRect; }

protected:
    QSize contentSize(int) override { return QSize(240, 80); }
    // The link (code 4) and the title (code 9) as last drawn become hover regions.
    void registerLinkAndTitle();

    QString m_strTitle;
    QRectF m_linkRect;
    QRectF m_cardTitleRect;
};
