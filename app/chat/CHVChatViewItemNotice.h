#pragma once

#include "CHVChatViewItem.h"

// A centred line across the view instead of a bubble; subclasses paint it.
class CHVChatViewItemNotice : public CHVChatViewItem
{
public:
    explicit CHVChatViewItemNotice(const QString& msgId, QGraphicsItem* parent = nullptr);

    void setPosition(double x, double y, double width, double height, double viewWidth) override;
    QRectF getContentRect() override { return m_box; }

protected:
    QRectF m_box;
};
