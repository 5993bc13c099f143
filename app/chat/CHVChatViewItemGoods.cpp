#include "CHVChatViewItemGoods.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "ChatMessage.h"

CHVChatViewItemGoods::CHVChatViewItemGoods(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemObject(message, data, parent)
{
    setItemType(ITEMTYPE_GOODS);
    QString key;
    if (message) {
        const ChatMessage chat(*message);
        m_strTitle = chat.getBusinessParam(QStringLiteral("linkTitle")).toString();
        key = chat.getBusinessParam(QStringLiteral("linkImg")).toString();
    }
    // The cached goods picture when it has been downloaded; an unsafe key has none.
    const QString cached = key.isEmpty() ? QString() : ChatMessage::cachePathOf(key);
    if (!cached.isEmpty()) {
        const QImage image(cached);
        if (!image.isNull()) {
            m_image = image.scaled(34, 34, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_bGoodsImage = true;
        }
    }
    if (!m_bGoodsImage)
        m_image = QImage(QStringLiteral(":/Resources/msgpage/msgIcon/商品.png"));
    setToolTipText(m_strTitle);
}

QColor CHVChatViewItemGoods::bubbleBackgroundColor() const
{
    return m_pChatView ? m_pChatView->getSuppleBkColor() : QColor();
}

QColor CHVChatViewItemGoods::bubbleBorderColor() const
{
    return m_pChatView ? m_pChatView->getSuppleBorderColor() : QColor();
}

void CHVChatViewItemGoods::drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    if (isHistoryMode())
        CHVChatViewItemObject::drawBubble(painter, option, widget);
    const QRectF& b = m_bubbleRect;
    const double top = b.top() + (58 - m_image.height()) / 2;
    painter->drawImage(QPointF(b.left() + 6, top), m_image);
    m_titleRect = QRectF(b.left() + m_image.width() + 10, top, b.width() - m_image.width() - 10, m_image.height());
    painter->setFont(m_pChatView->getInquiryFont());
    painter->setPen(m_pChatView->getInquiryTextColor());
    painter->drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter, m_strTitle);

    const QFontMetrics hover(m_pChatView->getDetailHoverFont());
    const QString label = QStringLiteral("商品");
    painter->setPen(m_pChatView->getInquiryAttributeColor());
    painter->setFont(m_pChatView->getAttributeFont());
    painter->drawText(QRectF(b.left() + 6, b.top() + 58, hover.horizontalAdvance(label), kFooterHeight),
        Qt::AlignLeft | Qt::AlignVCenter, label);
    const QString link = QStringLiteral("查看");
    const int w = hover.horizontalAdvance(link);
    m_linkRect = QRectF(b.right() - 6 - w, b.top() + 58, w, kFooterHeight);
    painter->setPen(m_pChatView->getDetailColor());
    painter->setFont(m_nHoverCode == 4 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
    painter->drawText(m_linkRect, Qt::AlignLeft | Qt::AlignVCenter, link);
    registerRegion(4, m_linkRect);
    registerRegion(9, m_titleRect);
    painter->restore();
}
