/*
 * Sets the base class's button text and places the button, holding no state of its own.
 */
#pragma once

#include "CStyledItemDelegate.h"

// One outlined "发消息" button per cell.
class COperationOtherDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit COperationOtherDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
