#pragma once

#include "CHVChatViewItemObject.h"

#include <QImage>

// An inquiry card: icon, title over two lines at most, "询价单" and "查看详情".
class CHVChatViewItemInquiry : public CHVChatViewItemObject
{
    Q_OBJECT

public:
    CHVChatViewItemInquiry(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent = nullptr);

    QString getSelectedText() override { return QString(); }
    QString title() const { return m_strTitle; }
    // The title as drawn by the last paint: one or two lines.
    QStringList titleLines() const { return m_titleLines; }
    QRectF linkRect() const { return m_linkRect; }

protected:
    QSize contentSize(int maxWidth) override;
    void drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QColor bubbleBackgroundColor() const override;
    QColor bubbleBorderColor() const override;
    QString param(const QString& key) const;

    QString m_strTitle;
    QImage m_icon;
    QStringList m_titleLines;
    QRectF m_linkRect;
};
