/*
 * Draws a check picture in each ordinary row and fills heading rows. The picture paths are left to
 * subclasses, and cells of other models get only the base painting.
 */
#include "CSelectItemDelegate.h"

#include <QPainter>
#include <QPixmap>

CSelectItemDelegate::CSelectItemDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
    m_nLeftMargin = 7;
    m_nTopMargin = 17;
    m_nRightMargin = -7;
    m_nBottomMargin = -17;
}

void CSelectItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    if (!friendModel(index))
        return;
    if (isHeadingRow(index)) {
        fillHeadingRow(painter, option.rect);
    } else {
        QVector<QStyleOptionButton>& buttons = cellButtons(index);
        if (!buttons.isEmpty()) {
            // Set even when no picture is drawn, so the button still has its place.
            buttons[0].rect = marginRect(option.rect);
            const QString path = index.data(Qt::UserRole + 8).toBool() ? m_checkedImage : m_uncheckedImage;
            // Without a path, as when no subclass has set one, no mark is drawn; otherwise the
            // picture is scaled to the rectangle.
            if (!path.isEmpty())
                painter->drawPixmap(buttons[0].rect, QPixmap(path));
        }
    }
    drawBottomLine(painter, option.rect);
}
