/*
 * Frames a card message. The row's paint() calls drawBubble(), which lays a coloured upper part
 * over an outlined frame and leaves the footer strip uncovered. Subclasses supply the two colours
 * and can fill the strip with drawCardFooter(). Colours and fonts come from the chat view, so both
 * drawing methods need one to be set.
 */
#include "CHVChatViewItemObject.h"

#include <QPainter>

#include "CHVChatView.h"

CHVChatViewItemObject::CHVChatViewItemObject(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemTalk(message, data, parent)
{
}

// The result is a limit for the content, not the card's final width: a 600-wide view gives 582 in
// history mode, 476 when collecting is on and 530 otherwise.
int CHVChatViewItemObject::maxContentWidth(int viewWidth) const
{
    if (isHistoryMode())
        return viewWidth - 18;
    const bool collect = m_pChatView && m_pChatView->getCanCollect();
    return viewWidth - (collect ? 124 : 70);
}

void CHVChatViewItemObject::drawBubble(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF& b = m_bubbleRect;
    const int f = m_nFooterHeight;
    painter->save();
    painter->setPen(m_pChatView->getBubbleObjectBorderColor());
    painter->setBrush(m_pChatView->getBubbleObjectBkColor());
    // The whole card comes first, so that the footer still shows this fill after the coloured part
    // covers everything above it.
    painter->drawRoundedRect(QRectF(b.left(), b.top(), b.width(), b.height() - 1), 3, 3);
    painter->setPen(bubbleBorderColor());
    painter->setBrush(bubbleBackgroundColor());
    painter->drawRoundedRect(QRectF(b.left(), b.top(), b.width(), b.height() - f), 3, 3);
    // Square off the coloured part's lower corners.
    painter->setPen(bubbleBackgroundColor());
    // With top 100, height 80 and a footer of 22, the coloured part ends at 158 and this strip
    // fills 155 to 158, hiding the rounding there.
    painter->drawRect(QRect(int(b.left() + 1), int(b.top() + b.height() - f - 3), int(b.width() - 2), 3));
    painter->setPen(bubbleBorderColor());
    painter->drawLine(QPoint(int(b.left()), int(b.top() + b.height() - f - 1)),
        QPoint(int(b.left() + b.width()), int(b.top() + b.height() - f)));
    if (viewMode() == 0) {
        painter->drawPolygon(tailPolygon());
        hideTailBase(painter, bubbleBackgroundColor());
    }
    painter->restore();
}

QRectF CHVChatViewItemObject::drawCardFooter(QPainter* painter, const QRectF& b, const QString& label,
    const QString& link)
{
    // Both widths are measured in the hover font, so the link's rectangle stays the same when
    // hovering switches the font. Pen and font are left changed; the caller saves and restores the
    // painter.
    const QFontMetrics hover(m_pChatView->getDetailHoverFont());
    painter->setPen(m_pChatView->getInquiryAttributeColor());
    painter->setFont(m_pChatView->getAttributeFont());
    painter->drawText(QRectF(b.left() + 6, b.top() + 58, hover.horizontalAdvance(label), kFooterHeight),
        Qt::AlignLeft | Qt::AlignVCenter, label);
    const int w = hover.horizontalAdvance(link);
    const QRectF linkRect(b.right() - 6 - w, b.top() + 58, w, kFooterHeight);
    painter->setPen(m_pChatView->getDetailColor());
    painter->setFont(m_nHoverCode == 4 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
    painter->drawText(linkRect, Qt::AlignLeft | Qt::AlignVCenter, link);
    return linkRect;
}
