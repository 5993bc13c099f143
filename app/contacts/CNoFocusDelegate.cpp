/*
 * Clears the focus flag in a copy of the const option, so other states such as selection still
 * show.
 */
#include "CNoFocusDelegate.h"

CNoFocusDelegate::CNoFocusDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CNoFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}
