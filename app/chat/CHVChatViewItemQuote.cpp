/*
 * Draws a quote card on top of the link-card base. The constructor scales the icon and prepares
 * the price text, and the two colour methods give the bubble its look. drawContent() places icon,
 * title and price in a 228-pixel row, puts label and link in the footer, and then registers the
 * mouse regions from the rectangles it has just computed.
 */
#include "CHVChatViewItemQuote.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "CHVChatViewItemOrder.h"
#include "ChatMessage.h"
#include "HVUiHelper.h"

CHVChatViewItemQuote::CHVChatViewItemQuote(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemLinkCard(message, data, parent)
    , m_icon(QImage(QStringLiteral(":/Resources/msgpage/msgIcon/报价单.png"))
                 .scaled(34, 34, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
{
    setItemType(ITEMTYPE_QUOTE);
    if (message) {
        // Shares the order card's rule, so "80" shows as "¥80" and a text already holding the sign
        // is unchanged. Without a message the price stays empty.
        m_strPrice = CHVChatViewItemOrder::priceText(
            ChatMessage(*message).getBusinessParam(QStringLiteral("linkDesc")).toString());
    }
}

// Without a view there is no palette to ask, so an invalid colour is returned.
QColor CHVChatViewItemQuote::bubbleBackgroundColor() const
{
    return m_pChatView ? m_pChatView->getQuoteBkColor() : QColor();
}

QColor CHVChatViewItemQuote::bubbleBorderColor() const
{
    return m_pChatView ? m_pChatView->getQuoteBorderColor() : QColor();
}

void CHVChatViewItemQuote::drawContent(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    const QRectF r = m_bubbleRect.adjusted(6, 0, -6, 0);
    // The row leaves 6 pixels above and below within the upper 58: it covers 6 to 52.
    const QRect row(int(r.left()), int(r.top()) + 6, 228, 46);
    painter->drawImage(QPoint(row.left(), row.top() + (46 - m_icon.height()) / 2), m_icon);
    painter->setPen(m_pChatView->getMotInquiryTitleColor());
    painter->setFont(m_pChatView->getMotFont14());
    // The text starts 38 in, after the 34-pixel icon and a gap of 4, and its 190 pixels end at the
    // row's 228. Title and price share the row's height, 23 each.
    m_cardTitleRect = QRectF(row.left() + 38, row.top(), 190, 23);
    painter->drawText(
        m_cardTitleRect, Qt::AlignLeft | Qt::AlignVCenter, GetElidedText(m_strTitle, m_pChatView->getMotFont14(), 190));
    painter->setFont(m_pChatView->getPriceFont());
    painter->drawText(QRectF(row.left() + 38, row.top() + 23, 190, 23), Qt::AlignLeft | Qt::AlignBottom, m_strPrice);

    const QRectF footer(r.left(), r.top() + 58, 228, kFooterHeight);
    painter->setFont(m_pChatView->getAttributeFont());
    painter->setPen(m_pChatView->getMotAttributeColor());
    painter->drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("报价单"));
    const QString link = QStringLiteral("查看详情");
    // The hover font sets the width for both states, so the link keeps its place when hovered.
    const int w = QFontMetrics(m_pChatView->getDetailHoverFont()).horizontalAdvance(link);
    m_linkRect = QRectF(footer.right() - w, footer.top(), w, kFooterHeight);
    painter->setPen(m_pChatView->getDetailColor());
    painter->setFont(m_nHoverCode == 4 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
    painter->drawText(m_linkRect, Qt::AlignLeft | Qt::AlignVCenter, link);
    // Has to follow the two assignments above, as the title and link rectangles are renewed on
    // every paint.
    registerLinkAndTitle();
    painter->restore();
}
