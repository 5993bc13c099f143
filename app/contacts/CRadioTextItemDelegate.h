#pragma once

#include "CStyledItemDelegate.h"

// A single-choice mark with the row's checked or unchecked text beside it.
class CRadioTextItemDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CRadioTextItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
