/*
 * Paints a contact card: avatar and name above, a label and a contact link below. The constructor
 * works out the avatar path and name line once from the message, and each paint reuses them. The
 * link's rectangle is computed anew while painting and registered under code 14, the same code
 * that switches the link to its hover font.
 */
#include "CHVChatViewItemCard.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "ChatMessage.h"
#include "HVPlatform.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"

CHVChatViewItemCard::CHVChatViewItemCard(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemObject(message, data, parent)
{
    setItemType(ITEMTYPE_CARD);
    if (!message)
        return;
    const ChatMessage chat(*message);
    const QString buId = chat.getBusinessParam(QStringLiteral("buId")).toString();
    IContextService* context = HVPlatform::instance()->getContextService();
    // Without a context, an id or a known user the avatar path stays empty, and drawContent falls
    // back to the default picture.
    HVUser* user = context && !buId.isEmpty() ? context->GetUser(buId) : nullptr;
    if (user)
        m_strAvatar = user->getAvatar();
    // The dash is added even when one part is missing: "Ann" and "Sales" give "Ann-Sales", "Ann"
    // alone gives "Ann-".
    m_strName = chat.getBusinessParam(QStringLiteral("name")).toString() + QLatin1Char('-')
        + chat.getBusinessParam(QStringLiteral("businessName")).toString();
}

QColor CHVChatViewItemCard::bubbleBackgroundColor() const
{
    return m_pChatView ? m_pChatView->getCardBkColor() : QColor();
}

QColor CHVChatViewItemCard::bubbleBorderColor() const
{
    return m_pChatView ? m_pChatView->getCardBorderColor() : QColor();
}

void CHVChatViewItemCard::drawContent(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF& b = m_bubbleRect;
    QImage avatar = m_strAvatar.isEmpty() ? QImage() : QImage(m_strAvatar);
    // Catches both an empty path and a file that can't be loaded.
    if (avatar.isNull())
        avatar = QImage(QStringLiteral(":/Resources/person_smalldefaultavater.png"));
    painter->drawImage(QRectF(b.left() + 6, b.top() + 6, 34, 34), GetRoundedRectImage(avatar, 34, 34, 3, 3));

    painter->save();
    painter->setFont(m_pChatView->getMotFont14());
    painter->setPen(m_pChatView->getCardTextColor());
    painter->drawText(QRectF(b.left() + 46, b.top() + 6, b.width() - 52, 34),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_strName);
    painter->restore();

    const QFontMetrics hover(m_pChatView->getDetailHoverFont());
    const QString label = QStringLiteral("个人名片");
    painter->drawText(QRectF(b.left() + 6, b.top() + 40, hover.horizontalAdvance(label), 28),
        Qt::AlignLeft | Qt::AlignVCenter, label);
    const QString link = QStringLiteral("联系");
    // Measured in the hover font whichever font is drawn, so the rectangle keeps its size when the
    // hover state changes. In a bubble 200 wide, a link 28 wide starts at 166 and leaves 6 on the
    // right.
    const int w = hover.horizontalAdvance(link);
    m_linkRect = QRectF(b.left() + b.width() - w - 6, b.top() + 40, w, 28);
    painter->save();
    painter->setPen(m_pChatView->getDetailColor());
    painter->setFont(m_nHoverCode == 14 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
    painter->drawText(m_linkRect, Qt::AlignRight | Qt::AlignVCenter, link);
    painter->restore();
    registerRegion(14, m_linkRect);
}
