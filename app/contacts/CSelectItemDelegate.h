#pragma once

#include "CStyledItemDelegate.h"

// A check picture per row, checked by UserRole+8; heading rows are filled grey.
class CSelectItemDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CSelectItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    QString m_checkedImage;
    QString m_uncheckedImage;
};
