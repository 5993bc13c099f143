#include "CUserDetailInfoDelegate.h"

#include "CellImage.h"
#include "UserRowLook.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

CUserDetailInfoDelegate::CUserDetailInfoDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
}

void CUserDetailInfoDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    if (!friendModel(index))
        return;
    const QRect area = option.rect.adjusted(10, 0, -10, 0);
    const UserRowLook look = UserRowLook::of(index, m_bShowPresence, true, parentWidget());
    DrawRoundedAvatar(painter, QPoint(area.left(), area.top() + 10), look.avatar);
    if (!look.badge.isEmpty()) {
        const QPixmap badge(look.badge);
        painter->drawPixmap(area.left() + 30 - badge.width(), area.top() + 40 - badge.height(), badge);
    }
    if (QWidget* widget = parentWidget()) {
        const QFontMetrics metrics(widget->font());
        painter->save();
        painter->setFont(widget->font());
        painter->setPen(look.nameColor);
        const QString name
            = metrics.elidedText(index.data(Qt::UserRole + 3).toString(), Qt::ElideRight, area.width() - 40);
        painter->drawText(QRect(area.left() + 40, area.top() + 3, area.width() - 40, 22),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter->setPen(look.secondColor);
        painter->drawText(QRect(area.left() + 40, area.top() + 25, area.width() - 40, 22),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data(Qt::UserRole + 4).toString());
        painter->restore();
    }
    drawBottomLine(painter, option.rect);
}
