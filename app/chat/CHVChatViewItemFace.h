/*
 * A chat item whose picture lies straight on the view: the bubble step is overridden to paint
 * nothing, so what appears comes from the content step alone.
 */
#pragma once

#include "CHVChatViewItemTalk.h"

#include <QImage>

// An expression: its picture without a bubble frame.
class CHVChatViewItemFace : public CHVChatViewItemTalk
{
    Q_OBJECT

public:
    // imagePath: the picture to show; empty takes the message body.
    CHVChatViewItemFace(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr,
        const QString& imagePath = QString());

    static constexpr int kFaceSize = 120;

    // Empty whether or not the item is selected, so a text copy gets nothing from it.
    QString getSelectedText() override { return QString(); }
    QString imagePath() const { return m_strPath; }
    bool isLoaded() const { return m_bLoaded; }

protected:
    QSize contentSize(int maxWidth) override;
    void drawBubble(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override { }
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QString m_strPath;
    QImage m_image;
    bool m_bLoaded = false;
};
