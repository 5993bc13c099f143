#pragma once

#include "CStyledItemDelegate.h"

// A staff member's name with the boss or frozen badge.
class CStaffNickDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CStaffNickDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
