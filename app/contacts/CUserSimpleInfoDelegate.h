#pragma once

#include "CStyledItemDelegate.h"

// A person row on one line: avatar (or its name's last letter), name and
// presence; group heading rows are filled grey with their title.
class CUserSimpleInfoDelegate : public CStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CUserSimpleInfoDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Shows presence (UserRole+31): greyed when offline, a badge when away or busy.
    bool m_bShowPresence = false;
};
