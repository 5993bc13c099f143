#pragma once

#include "CHVChatViewItemObject.h"

#include <QImage>

// A goods link card: the goods picture (or its icon), title, "商品" and "查看".
class CHVChatViewItemGoods : public CHVChatViewItemObject
{
    Q_OBJECT

public:
    CHVChatViewItemGoods(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString getSelectedText() override { return QString(); }
    QString title() const { return m_strTitle; }
    bool hasGoodsImage() const { return m_bGoodsImage; }
    QRectF linkRect() const { return m_linkRect; }
    QRectF titleRect() const { return m_titleRect; }

protected:
    QSize contentSize(int) override { return QSize(240, 80); }
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;

private:
    QImage m_image;
    bool m_bGoodsImage = false;
    QString m_strTitle;
    QRectF m_linkRect;
    QRectF m_titleRect;
};
