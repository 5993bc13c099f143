#pragma once

#include "CHVChatViewItemObject.h"

#include <QImage>

// A quote card: icon, title, price, "报价单" and "查看详情".
class CHVChatViewItemQuote : public CHVChatViewItemObject
{
    Q_OBJECT

public:
    CHVChatViewItemQuote(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString getSelectedText() override { return QString(); }
    QString title() const { return m_strTitle; }
    QString price() const { return m_strPrice; }
    QRectF linkRect() const { return m_linkRect; }
    QRectF titleRect() const { return m_titleRect; }

protected:
    QSize contentSize(int) override { return QSize(240, 80); }
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;

private:
    QImage m_icon;
    QString m_strTitle;
    QString m_strPrice;
    QRectF m_linkRect;
    QRectF m_titleRect;
};
