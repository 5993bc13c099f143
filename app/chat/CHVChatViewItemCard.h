/*
 * Declares a card item of fixed size whose texts are set at construction and whose link area is
 * set by painting.
 */
#pragma once

#include "CHVChatViewItemObject.h"

// A contact card: the person's avatar and name, "个人名片" and "联系".
class CHVChatViewItemCard : public CHVChatViewItemObject
{
    Q_OBJECT

public:
    CHVChatViewItemCard(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString getSelectedText() override { return QString(); }
    QString avatarPath() const { return m_strAvatar; }
    QString nameLine() const { return m_strName; }
    // Empty until the first paint, then as the latest paint placed it.
    QRectF linkRect() const { return m_linkRect; }

protected:
    // The width offered is ignored, so long names must wrap inside the card.
    QSize contentSize(int) override { return QSize(200, 66); }
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;

private:
    QString m_strAvatar;
    QString m_strName;
    QRectF m_linkRect;
};
