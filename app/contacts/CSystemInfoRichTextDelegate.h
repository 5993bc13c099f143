#pragma once

#include "CStyledItemDelegate.h"

// A system notice on one line: its text and its tail, elided to the cell.
class CSystemInfoRichTextDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CSystemInfoRichTextDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
