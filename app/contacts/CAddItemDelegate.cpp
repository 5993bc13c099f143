/*
 * Draws the action cell of a friend request from the state in UserRole+7: a filled button for 2,
 * grey text for 1, neither for other values. The button is held per cell, so each branch must also
 * settle its rectangle.
 */
#include "CAddItemDelegate.h"

#include <QPainter>

CAddItemDelegate::CAddItemDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
    m_buttonTexts = QStringList { QStringLiteral("接受"), QStringLiteral("已添加") };
}

QVector<QStyleOptionButton> CAddItemDelegate::makeButtons() const
{
    QStyleOptionButton button = makeButton(m_buttonTexts.value(0));
    button.palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(QStringLiteral("#ffffff")));
    return { button };
}

void CAddItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    if (!friendModel(index))
        return;
    const QRect area = option.rect.adjusted(10, 10, -10, -10);
    QStyleOptionButton& button = cellButtons(index)[0];
    switch (index.data(Qt::UserRole + 7).toInt()) {
    case 1:
        // Without this the rectangle of an earlier state 2 would stay behind the text.
        placeOutOfReach(button, option.rect);
        painter->save();
        painter->setPen(QColor(QStringLiteral("#999999")));
        painter->drawText(area, Qt::AlignCenter, m_buttonTexts.value(1));
        painter->restore();
        break;
    case 2:
        button.rect = area;
        drawFilledButton(painter, button);
        break;
    // A row without a state lands here too, because an empty value converts to 0.
    default:
        placeOutOfReach(button, option.rect);
        break;
    }
    drawBottomLine(painter, option.rect);
}
