/*
 * Declares a link card that adds a price and its own icon and colours; the price is fixed at
 * construction.
 */
#pragma once

#include "CHVChatViewItemLinkCard.h"

#include <QImage>

// A quote card: icon, title, price, "报价单" and "查看详情".
class CHVChatViewItemQuote : public CHVChatViewItemLinkCard
{
    Q_OBJECT

public:
    CHVChatViewItemQuote(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString price() const { return m_strPrice; }

protected:
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;

private:
    // Already scaled to 34 by 34, which the text offset in drawContent() assumes.
    QImage m_icon;
    QString m_strPrice;
};
