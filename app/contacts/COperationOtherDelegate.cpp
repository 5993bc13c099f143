/*
 * Sets the button's text once, then places and draws that button at each paint.
 */
#include "COperationOtherDelegate.h"

COperationOtherDelegate::COperationOtherDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
    m_buttonTexts = QStringList { QStringLiteral("发消息") };
}

void COperationOtherDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    QVector<QStyleOptionButton>& buttons = cellButtons(index);
    if (buttons.isEmpty())
        return;
    // The rectangle is stored in the cell's own button, not in a copy. A cell of 120 by 60 gives a
    // button of 100 by 40.
    buttons[0].rect = option.rect.adjusted(10, 10, -10, -10);
    drawOutlinedButton(painter, buttons[0]);
    drawBottomLine(painter, option.rect);
}
