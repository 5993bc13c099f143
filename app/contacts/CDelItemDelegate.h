#pragma once

#include "CStyledItemDelegate.h"

// One delete icon per cell; a release over it reports button 0 of the cell.
class CDelItemDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CDelItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
