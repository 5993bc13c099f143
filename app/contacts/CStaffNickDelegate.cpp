/*
 * Draws a name centred in its cell, alone or with a badge after it. UserRole+21 is asked first and
 * UserRole+29 only when that is false. The name is shortened to the room the badge leaves.
 */
#include "CStaffNickDelegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

CStaffNickDelegate::CStaffNickDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
}

void CStaffNickDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    QWidget* widget = parentWidget();
    if (!friendModel(index) || !widget)
        return;
    const QRect area = option.rect.adjusted(10, 0, -10, 0);
    // The same font is set on the painter below; measured widths would not fit the drawn text
    // otherwise.
    const QFontMetrics metrics(widget->font());
    const QString name = index.data(Qt::UserRole + 3).toString();
    painter->save();
    painter->setFont(widget->font());
    painter->setPen(colorOf(index, Qt::UserRole + 5));
    // The name, centred with room for a badge of badgeRoom pixels after it.
    const auto drawWithBadge = [&](int badgeRoom, const QString& badge) {
        // In an area 200 wide with badgeRoom 82, a name 60 wide starts at 29 and its badge at 99.
        // The room includes the gap of 10, leaving 72 for the picture.
        const QString text = metrics.elidedText(name, Qt::ElideRight, area.width() - badgeRoom);
        const int width = metrics.horizontalAdvance(text);
        const int x = area.left() + (area.width() - width - badgeRoom) / 2;
        painter->drawText(QRect(x, area.top(), width, area.height()), Qt::AlignCenter | Qt::TextSingleLine, text);
        painter->drawPixmap(x + width + 10, area.top() + 15, QPixmap(badge));
    };
    if (index.data(Qt::UserRole + 21).toBool()) {
        drawWithBadge(82, QStringLiteral(":/Resources/mine/bossaccount.png"));
    } else {
        // A model that gives no value here reads as 0, the plain name.
        switch (index.data(Qt::UserRole + 29).toInt()) {
        case 0:
            painter->drawText(
                area, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(name, Qt::ElideRight, area.width()));
            break;
        case 1:
            drawWithBadge(48, QStringLiteral(":/Resources/mine/freezeaccount.png"));
            break;
        default:
            break;
        }
    }
    painter->restore();
    drawBottomLine(painter, option.rect);
}
