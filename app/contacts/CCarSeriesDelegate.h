#pragma once

#include "CStyledItemDelegate.h"

// An expandable car-series row: logo, name and an add or remove button in a
// 50-pixel header, and the row's note under it. Rows and the view grow to
// fit what they show.
class CCarSeriesDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CCarSeriesDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
