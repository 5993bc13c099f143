#pragma once

#include "CHVChatViewItemTalk.h"

#include <QColor>

// A card bubble: white frame, coloured upper part and a 22-pixel footer for
// the card's label and link.
class CHVChatViewItemObject : public CHVChatViewItemTalk
{
    Q_OBJECT

public:
    CHVChatViewItemObject(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    static constexpr int kFooterHeight = 22;

protected:
    virtual QColor bubbleBackgroundColor() const { return QColor(); }
    virtual QColor bubbleBorderColor() const { return QColor(); }
    void drawBubble(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int maxContentWidth(int viewWidth) const override;
    int contentPadding() const override { return 0; }
    // Draws the footer's label at the left and its link at the right of the
    // card rectangle b; returns the link's rectangle (link code 4 hovers it).
    QRectF drawCardFooter(QPainter* painter, const QRectF& b, const QString& label, const QString& link);

    int m_nFooterHeight = kFooterHeight;
};
