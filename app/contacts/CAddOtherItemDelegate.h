#pragma once

#include "CStyledItemDelegate.h"

// Add button of a contact search row, or the row's state text, by UserRole+7.
class CAddOtherItemDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CAddOtherItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    QVector<QStyleOptionButton> makeButtons() const override;
};
