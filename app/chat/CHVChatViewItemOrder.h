#pragma once

#include "CHVChatViewItemInquiry.h"

// An order card: title, price, payment state and "查看详情".
class CHVChatViewItemOrder : public CHVChatViewItemInquiry
{
    Q_OBJECT

public:
    CHVChatViewItemOrder(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    // "linkDesc" with "¥" in front unless it already holds one.
    static QString priceText(const QString& linkDesc);
    // "已支付" for "1", "未支付" for "0", anything else as it is.
    static QString payStateText(const QString& isPay);

    QString price() const { return m_strPrice; }
    QString payState() const { return m_strPayState; }
    QRectF priceRect() const { return m_priceRect; }

protected:
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_strPrice;
    QString m_strPayState;
    QRectF m_priceRect;
};
