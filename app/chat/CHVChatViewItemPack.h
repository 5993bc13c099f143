/*
 * Declares a fixed-size card whose texts are set once at construction and then only read, by the
 * accessors and by the drawing.
 */
#pragma once

#include "CHVChatViewItemObject.h"

// Forwarded messages packed into one plain card; a press anywhere opens it.
class CHVChatViewItemPack : public CHVChatViewItemObject
{
    Q_OBJECT

public:
    CHVChatViewItemPack(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    // The card offers no text to a selection; its title and description are reached through the
    // accessors below.
    QString getSelectedText() override { return QString(); }
    QString title() const { return m_strTitle; }
    QString description() const { return m_strDesc; }

protected:
    // The available width is ignored. With the zero padding of the base class the bubble is
    // exactly 200 by 50, which the offsets in drawContent() rely on.
    QSize contentSize(int) override { return QSize(200, 50); }
    void drawBubble(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;

private:
    QString m_strTitle;
    QString m_strDesc;
};
