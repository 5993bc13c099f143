#pragma once

#include "CStyledItemDelegate.h"

// Accept button of a friend request; "已添加" once it was added (UserRole+7: 2 and 1).
class CAddItemDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CAddItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    QVector<QStyleOptionButton> makeButtons() const override;
};
