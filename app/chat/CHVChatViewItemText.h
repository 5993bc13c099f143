#pragma once

#include <QFont>

#include "CHVChatViewItemTalk.h"

// A text message as wrapped plain text; a mouse drag selects characters.
class CHVChatViewItemText : public CHVChatViewItemTalk
{
    Q_OBJECT

public:
    CHVChatViewItemText(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString getSelectedText() override;
    // Index into the display text under a scene point, or -1.
    int hitTest(const QPointF& scenePos) const;

    QString text() const { return m_strText; }
    QString displayText() const { return m_strDisplay; }
    QRectF textRect() const { return m_textRect; }
    int lineHeight() const { return m_nLineHeight; }
    int selectionStart() const { return m_nSelStart; }
    int selectionEnd() const { return m_nSelEnd; }

protected:
    QSize contentSize(int maxWidth) override;
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF currentTextRect() const;
    void drawRange(QPainter* painter, int from, int to, QPointF& pos);

    QString m_strText;
    QString m_strDisplay;
    QString m_strWrapped;
    // The wrapped text's size for this width and font, kept across layouts.
    QSize m_measuredSize;
    int m_nMeasuredWidth = -1;
    QFont m_measuredFont;
    QRectF m_textRect;
    int m_nSelStart = -1;
    int m_nSelEnd = -1;
    int m_nLineHeight = 20;
    bool m_bSelecting = false;
};
