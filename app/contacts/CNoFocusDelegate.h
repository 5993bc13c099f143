#pragma once

#include <QStyledItemDelegate>

// Paints cells like the standard delegate, without the focus frame.
class CNoFocusDelegate : public QStyledItemDelegate
{
public:
    explicit CNoFocusDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
