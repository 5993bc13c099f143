#pragma once

#include "CHVChatViewItemLinkCard.h"

#include <QImage>

// A goods link card: the goods picture (or its icon), title, "商品" and "查看".
class CHVChatViewItemGoods : public CHVChatViewItemLinkCard
{
    Q_OBJECT

public:
    CHVChatViewItemGoods(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    bool hasGoodsImage() const { return m_bGoodsImage; }

protected:
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;

private:
    QImage m_image;
    bool m_bGoodsImage = false;
};
