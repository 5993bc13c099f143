/*
 * Paints an inquiry card: an icon, a title of one or two lines beside it, and a footer with a
 * link. The title is read once in the constructor, but its split into lines is worked out on every
 * paint from the current fonts and card width. Each paint also stores the lines and the link's
 * rectangle, so the accessors return nothing useful before the first one.
 */
#include "CHVChatViewItemInquiry.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "ChatMessage.h"
#include "HVUiHelper.h"

CHVChatViewItemInquiry::CHVChatViewItemInquiry(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemObject(message, data, parent)
    , m_icon(QStringLiteral(":/Resources/msgpage/msgIcon/询价单.png"))
{
    setItemType(ITEMTYPE_INQUIRY);
    m_strTitle = param(QStringLiteral("linkTitle"));
    setToolTipText(m_strTitle);
}

// Without a message the result is an empty string, so the title and tooltip are simply empty.
QString CHVChatViewItemInquiry::param(const QString& key) const
{
    return m_pMessage ? ChatMessage(*m_pMessage).getBusinessParam(key).toString() : QString();
}

QColor CHVChatViewItemInquiry::bubbleBackgroundColor() const
{
    return m_pChatView ? m_pChatView->getInquiryBkColor() : QColor();
}

QColor CHVChatViewItemInquiry::bubbleBorderColor() const
{
    return m_pChatView ? m_pChatView->getInquiryBorderColor() : QColor();
}

QSize CHVChatViewItemInquiry::contentSize(int)
{
    return QSize(240, 80);
}

void CHVChatViewItemInquiry::drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    if (isHistoryMode())
        CHVChatViewItemObject::drawBubble(painter, option, widget);
    const QRectF& b = m_bubbleRect;
    const QPointF icon(b.left() + 6, b.top() + (58 - m_icon.height()) / 2);
    painter->drawImage(icon, m_icon);
    // With an icon 40 wide on a card of 240 this gives 184: the text starts at 50 and ends at 234,
    // 6 pixels short of the edge.
    const int tw = int(b.width()) - m_icon.width() - 16;
    const int half = m_icon.height() / 2;
    const QRectF title(b.left() + m_icon.width() + 10, icon.y(), tw, m_icon.height());
    painter->setFont(m_pChatView->getInquiryFont());
    painter->setPen(m_pChatView->getInquiryTextColor());

    // Wrapped in a copy, because the measuring call writes its breaks into the string and the
    // untouched title is still needed below.
    QString wrapped = m_strTitle;
    getTextMeasureSize(tw, wrapped, m_pChatView->getMotFont14(), 22);
    const QStringList lines = wrapped.split(QLatin1Char('\r'));
    if (lines.size() <= 1) {
        m_titleLines = QStringList { m_strTitle };
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_strTitle);
    } else {
        // Everything after the first line is taken from the original title and shortened to one
        // line. For a title of 35 characters whose first line holds 10, the other 25 go in here,
        // so there is never a third line.
        const QString rest = GetElidedText(m_strTitle.mid(lines.first().length()), m_pChatView->getInquiryFont(), tw);
        m_titleLines = QStringList { lines.first(), rest };
        painter->drawText(QRectF(title.left(), title.top(), tw, half), Qt::AlignLeft | Qt::AlignVCenter, lines.first());
        painter->drawText(QRectF(title.left(), title.top() + half, tw, half), Qt::AlignLeft | Qt::AlignVCenter, rest);
    }

    m_linkRect = drawCardFooter(painter, b, QStringLiteral("询价单"), QStringLiteral("查看详情"));
    registerRegion(4, m_linkRect);
    registerRegion(9, title);
    painter->restore();
}
