/*
 * Shows a room notice as wrapped text in a rounded box, with a member's name and a trailing link
 * that can be clicked. The constructor flattens the text and picks the link code from the business
 * type. calcSize then wraps the text and fixes the line height, and paint relies on both, so
 * layout has to come before painting. Name and link are registered as events under the same code
 * while they are drawn.
 */
#include "CHVChatViewItemInfo.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "ChatMessage.h"

namespace {

constexpr int kMinLineHeight = 20;

QFont viewFont(CHVChatView* view, QFont (CHVChatView::*getter)() const)
{
    return view ? (view->*getter)() : QFont();
}

} // namespace

CHVChatViewItemInfo::CHVChatViewItemInfo(HVMessage* message, QGraphicsItem* parent)
    : CHVChatViewItemNotice(message ? message->getID() : QString(), parent)
    , m_pMessage(message)
{
    setItemType(ITEMTYPE_NOTICE);
    if (message) {
        const ChatMessage chat(*message);
        m_strText = chat.getBusinessParam(QStringLiteral("text")).toString();
        // Breaks of the message itself are dropped, so those paint finds later come from wrapping
        // alone.
        m_strText.remove(QLatin1Char('\r'));
        m_strText.remove(QLatin1Char('\n'));
        m_nLinkCode = linkCodeOf(chat.getBusinessType());
    }
}

// The match is exact and case-sensitive; every other type, an empty one included, gets 4.
int CHVChatViewItemInfo::linkCodeOf(const QString& businessType)
{
    if (businessType == QLatin1String("muc_applyjoin"))
        return 21;
    if (businessType == QLatin1String("muc_agreejoin"))
        return 22;
    if (businessType == QLatin1String("muc_directJoin"))
        return 23;
    if (businessType == QLatin1String("stickRoom"))
        return 24;
    return 4;
}

QString CHVChatViewItemInfo::linkText() const
{
    return m_pMessage ? m_pMessage->getExtendParam(QStringLiteral("linkText"), QStringLiteral("business")).toString()
                      : QString();
}

QString CHVChatViewItemInfo::memberName() const
{
    if (!m_pMessage)
        return QString();
    const ChatMessage chat(*m_pMessage);
    // A removal notice names the member as plain text, without a link.
    if (chat.getBusinessType() == QLatin1String("muc_removemember"))
        return QString();
    return chat.getLinkNo();
}

QSize CHVChatViewItemInfo::calcSize(QSize viewSize)
{
    QString link = linkText();
    if (!link.isEmpty())
        link.prepend(QLatin1Char(' '));
    // The link is measured along with the text so that the box has room for it, then cut off again
    // because paint draws it separately. For "join" the cut is 5 characters, the leading space
    // included.
    QString measured = m_strText + link;
    const QSize size = getTextMeasureSize(
        viewSize.width() - 28, measured, viewFont(m_pChatView, &CHVChatView::getInfoFont), kMinLineHeight);
    m_strWrapped = measured.left(measured.length() - link.length());
    // Never below the minimum: a font height of 17 gives 20, one of 24 gives 24.
    m_nLineHeight = qMax(kMinLineHeight, QFontMetrics(viewFont(m_pChatView, &CHVChatView::getTextFont)).height());
    // The 8 pixels of extra width are the 4 that paint leaves free on either side.
    return size + QSize(8, 14);
}

void CHVChatViewItemInfo::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_pChatView)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_pChatView->getInfoNormalBkColor());
    painter->drawRoundedRect(m_box, 2, 2);
    const QRectF area = m_box.adjusted(4, 2, -4, -2);
    double y = area.top();
    const QFontMetrics metrics(m_pChatView->getInfoFont());
    const QString link = linkText();
    QString line;
    // Collects characters until a break, then draws the line and moves down. Either break
    // character ends a line by itself.
    for (const QChar ch : qAsConst(m_strWrapped)) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            drawLine(painter, line, area.left(), y);
            y += m_nLineHeight;
            line.clear();
            continue;
        }
        line += ch;
    }
    // The last line has no break after it, so the loop leaves it undrawn. It is kept, with a space
    // added, because its width decides where the link starts; if it is empty, the link starts at
    // the left edge.
    if (!line.isEmpty()) {
        if (!link.isEmpty())
            line += QLatin1Char(' ');
        drawLine(painter, line, area.left(), y);
    }
    drawLink(painter, link, area.left() + metrics.horizontalAdvance(line), y, false);
    painter->restore();
}

void CHVChatViewItemInfo::drawLine(QPainter* painter, const QString& line, double x, double y)
{
    const QFontMetrics metrics(m_pChatView->getInfoFont());
    painter->setFont(m_pChatView->getInfoFont());
    painter->setPen(m_pChatView->getInfoNormalColor());
    painter->drawText(
        QRectF(x, y, metrics.horizontalAdvance(line), m_nLineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
    const QString member = memberName();
    if (member.isEmpty())
        return;
    // The name is drawn a second time over the plain text, at the width of what precedes it. Only
    // the first occurrence in a line is found, and a name split by wrapping is not.
    const int i = line.indexOf(member);
    if (i < 0)
        return;
    drawLink(painter, member, x + metrics.horizontalAdvance(line.left(i)), y, true);
}

void CHVChatViewItemInfo::drawLink(QPainter* painter, const QString& text, double x, double y, bool forceHover)
{
    if (text.isEmpty())
        return;
    // The member's name is always in the hover font, while the trailing link takes it only when
    // its code is hovered.
    const QFont font
        = forceHover || m_nHoverCode == m_nLinkCode ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont();
    // Measured with the font chosen above, so the clickable area fits the text as drawn.
    const QRectF r(x, y, QFontMetrics(font).horizontalAdvance(text), m_nLineHeight);
    painter->setFont(font);
    painter->setPen(m_pChatView->getDetailColor());
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    CHVChatViewItemEventDef def;
    def.m_nCode = (unsigned int)m_nLinkCode;
    def.m_rect = r;
    def.m_bEnabled = true;
    registerEvent(def);
}
