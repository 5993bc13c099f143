#pragma once

#include <QItemDelegate>

// Rows of the maker and series completion pop-ups: at least 30 pixels high.
class ComboBoxDelegate : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
