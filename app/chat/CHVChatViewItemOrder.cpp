/*
 * Draws an order card from the message's link parameters. The constructor turns the raw price and
 * payment flag into display text once, and drawContent() lays these out on every paint: icon,
 * title and price in the upper 58 pixels, label, payment state and link in the footer below. The
 * link and price rectangles are computed while painting and registered as mouse regions, so they
 * hold nothing useful before the first paint.
 */
#include "CHVChatViewItemOrder.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "HVUiHelper.h"

CHVChatViewItemOrder::CHVChatViewItemOrder(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemInquiry(message, data, parent)
{
    setItemType(ITEMTYPE_ORDER);
    // Kept at its own size: drawContent() derives the text's offset, width and line heights from
    // this image.
    m_icon = QImage(QStringLiteral(":/Resources/msgpage/msgIcon/订单.png"));
    m_strPrice = priceText(param(QStringLiteral("linkDesc")));
    m_strPayState = payStateText(param(QStringLiteral("isPay")));
}

// "12.50" becomes "¥12.50" and "¥12.50" stays as it is. The sign may stand anywhere in the text,
// and an empty description gives a lone "¥".
QString CHVChatViewItemOrder::priceText(const QString& linkDesc)
{
    return linkDesc.contains(QChar(0x00A5)) ? linkDesc : QString(QChar(0x00A5)) + linkDesc;
}

QString CHVChatViewItemOrder::payStateText(const QString& isPay)
{
    if (isPay == QLatin1String("1"))
        return QStringLiteral("已支付");
    if (isPay == QLatin1String("0"))
        return QStringLiteral("未支付");
    return isPay;
}

void CHVChatViewItemOrder::drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    // The qualified call bypasses virtual dispatch, so history mode gets the framed card here
    // whatever drawBubble() override paint() has already run.
    if (isHistoryMode())
        CHVChatViewItemObject::drawBubble(painter, option, widget);
    const QRectF r = m_bubbleRect.adjusted(6, 0, -6, 0);
    // Centres the icon in the 58 pixels above the footer: one 34 high starts 12 below the top.
    const QPoint icon(int(r.left()), int(r.top() + (58 - m_icon.height()) / 2));
    painter->drawImage(icon, m_icon);
    const int x0 = int(r.left()) + m_icon.width() + 4;
    const int half = m_icon.height() / 2;
    const int width = int(r.width()) - m_icon.width() - 4;

    painter->setFont(m_pChatView->getOrderFont());
    painter->setPen(m_pChatView->getOrderTextColor());
    // The title is cut to what fits beside the icon and kept as a single line; title and price
    // each take half of the icon's height.
    m_titleLines = QStringList { GetElidedText(m_strTitle, m_pChatView->getMotFont14(), width) };
    painter->drawText(QRectF(x0, icon.y(), width, half), Qt::AlignLeft | Qt::AlignVCenter, m_titleLines.first());
    m_priceRect = QRectF(x0, icon.y() + half, width, half);
    painter->setFont(m_pChatView->getPriceFont());
    painter->drawText(m_priceRect, Qt::AlignLeft | Qt::AlignVCenter, m_strPrice);

    const int y = int(r.top()) + 58;
    const QString label = QStringLiteral("订单");
    const int labelWidth = QFontMetrics(m_pChatView->getMotFont12()).horizontalAdvance(label);
    painter->setFont(m_pChatView->getAttributeFont());
    painter->setPen(m_pChatView->getOrderAttributeColor());
    painter->drawText(QRectF(r.left(), y, labelWidth, kFooterHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
    painter->setFont(m_pChatView->getMotFont12());
    painter->setPen(QColor(QStringLiteral("#FF9602")));
    // The state is measured in the font it is drawn with, and starts 6 pixels after the label.
    const int payWidth = QFontMetrics(m_pChatView->getMotFont12()).horizontalAdvance(m_strPayState);
    painter->drawText(
        QRectF(r.left() + labelWidth + 6, y, payWidth, kFooterHeight), Qt::AlignLeft | Qt::AlignVCenter, m_strPayState);

    const QString link = QStringLiteral("查看详情");
    // Measured in the hover font, so the region does not change size when the pointer enters it
    // and the font switches.
    const int w = QFontMetrics(m_pChatView->getDetailHoverFont()).horizontalAdvance(link);
    m_linkRect = QRectF(r.right() - w, y, w, kFooterHeight);
    painter->setPen(m_pChatView->getDetailColor());
    painter->setFont(m_nHoverCode == 4 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
    painter->drawText(m_linkRect, Qt::AlignRight | Qt::AlignVCenter, link);
    registerRegion(4, m_linkRect);
    registerRegion(9, m_priceRect);
    painter->restore();
}
