/*
 * Draws one icon per cell over the base painting, picking the hover or the normal image from the
 * state of the cell's button.
 */
#include "CDelItemDelegate.h"

#include <QPainter>
#include <QPixmap>

CDelItemDelegate::CDelItemDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
    m_nLeftMargin = 35;
    m_nTopMargin = 15;
    m_nRightMargin = -35;
    m_nBottomMargin = -15;
}

void CDelItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    QVector<QStyleOptionButton>& buttons = cellButtons(index);
    if (buttons.isEmpty())
        return;
    QStyleOptionButton& button = buttons[0];
    // The button is a reference into the cell's list, so the rectangle set here stays with it
    // after painting.
    button.rect = marginRect(option.rect);
    const QPixmap icon((button.state & QStyle::State_MouseOver) ? QStringLiteral(":/Resources/friendpage/del_hover.png")
                                                                : QStringLiteral(":/Resources/friendpage/del_nor.png"));
    painter->drawPixmap(button.rect, icon);
}
