#pragma once

#include "CStyledItemDelegate.h"

// Text links laid out from the left of the cell, one per button text.
class CMoreOperationDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CMoreOperationDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintLinks(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
