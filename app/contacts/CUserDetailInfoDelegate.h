#pragma once

#include "CStyledItemDelegate.h"

// A person or organisation row: avatar, name and second line.
class CUserDetailInfoDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CUserDetailInfoDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Shows presence (UserRole+31): greyed when offline, a badge when away or busy.
    bool m_bShowPresence = false;
};
