#pragma once

#include "CHVChatViewItemNotice.h"

class HVMessage;
class QPainter;

// A room notice: grey text with the member's name and the trailing link
// clickable under a code chosen by the notice's business type.
class CHVChatViewItemInfo : public CHVChatViewItemNotice
{
public:
    explicit CHVChatViewItemInfo(HVMessage* message, QGraphicsItem* parent = nullptr);

    QSize calcSize(QSize viewSize) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    bool isMore() override { return m_bMore; }

    static int linkCodeOf(const QString& businessType);

    int linkCode() const { return m_nLinkCode; }
    QString text() const { return m_strText; }
    QString wrappedText() const { return m_strWrapped; }
    QString linkText() const;
    QString memberName() const;
    int lineHeight() const { return m_nLineHeight; }

private:
    void drawLine(QPainter* painter, const QString& line, double x, double y);
    void drawLink(QPainter* painter, const QString& text, double x, double y, bool forceHover);

    QString m_strText;
    QString m_strWrapped;
    int m_nLineHeight = 20;
    bool m_bMore = false;
    int m_nLinkCode = 4;
    HVMessage* m_pMessage = nullptr;
};
