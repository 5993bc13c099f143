#pragma once

#include "CStyledItemDelegate.h"

// Edit or save, delete and set-default links of a delivery address row.
class CAddressOperationDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CAddressOperationDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
