/*
 * Lays out the text links of an address row in one cell. UserRole+8 chooses between edit and save,
 * which share a place, and a nonzero UserRole+9 replaces the set-default link with a plain label.
 */
#include "CAddressOperationDelegate.h"

#include <QPainter>

CAddressOperationDelegate::CAddressOperationDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
    m_buttonTexts = QStringList { QStringLiteral("修改"), QStringLiteral("保存"), QStringLiteral("删除"),
        QStringLiteral("设置默认") };
}

void CAddressOperationDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    if (!friendModel(index))
        return;
    QVector<QStyleOptionButton>& buttons = cellButtons(index);
    // Indexes 0 to 3 are used below in the order of m_buttonTexts, so fewer buttons would be read
    // out of range.
    if (buttons.size() < 4)
        return;
    // The margins are fixed and the widths follow the cell: at 200 pixels, delete gets 80, edit or
    // save 70 and set-default 110.
    const QRect cell = option.rect;
    // A link that is not shown cannot be clicked either: it would otherwise
    // take clicks meant for the link drawn over it.
    buttons[2].rect = cell.adjusted(40, 0, -80, 0);
    drawTextLink(painter, buttons[2]);
    const bool editing = index.data(Qt::UserRole + 8).toBool();
    QStyleOptionButton& shown = buttons[editing ? 1 : 0];
    QStyleOptionButton& hidden = buttons[editing ? 0 : 1];
    shown.rect = cell.adjusted(10, 0, -120, 0);
    drawTextLink(painter, shown);
    placeOutOfReach(hidden, cell);
    if (index.data(Qt::UserRole + 9).toInt() != 0) {
        placeOutOfReach(buttons[3], cell);
        painter->save();
        painter->setPen(QColor(QStringLiteral("#999999")));
        painter->drawText(cell.adjusted(80, 0, -10, 0), Qt::AlignCenter, QStringLiteral("默认地址"));
        painter->restore();
    } else {
        buttons[3].rect = cell.adjusted(80, 0, -10, 0);
        drawTextLink(painter, buttons[3]);
    }
}
