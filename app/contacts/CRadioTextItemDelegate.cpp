/*
 * Draws a mark and a text beside it, both chosen by UserRole+8. Heading rows are only filled, and
 * cells of other models get just the base painting.
 */
#include "CRadioTextItemDelegate.h"

#include <QPainter>
#include <QPixmap>

CRadioTextItemDelegate::CRadioTextItemDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
}

void CRadioTextItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    if (!friendModel(index))
        return;
    if (isHeadingRow(index)) {
        fillHeadingRow(painter, option.rect);
    } else {
        QStyleOptionButton& button = cellButtons(index)[0];
        // In a cell 50 high the button is 20 high, so a 16 pixel mark starts 2 pixels below its
        // top.
        button.rect = option.rect.adjusted(7, 15, -7, -15);
        const bool checked = index.data(Qt::UserRole + 8).toBool();
        const QPixmap mark(checked ? QStringLiteral(":/Resources/mine/table_check.png")
                                   : QStringLiteral(":/Resources/mine/table_uncheck.png"));
        const QRect r = button.rect;
        painter->drawPixmap(r.left(), r.top() + (r.height() - 16) / 2, mark);
        painter->save();
        // Text and colour come in pairs: UserRole+23 and +24 when checked, +25 and +26 when not.
        // CSetAllicnceManagerModel answers all four.
        painter->setPen(colorOf(index, checked ? Qt::UserRole + 24 : Qt::UserRole + 26));
        painter->drawText(QRect(r.left() + 21, r.top(), r.width() - 21, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
            index.data(checked ? Qt::UserRole + 23 : Qt::UserRole + 25).toString());
        painter->restore();
    }
    drawBottomLine(painter, option.rect);
}
