#pragma once

#include "CMoreOperationDelegate.h"

// "设置" and "删除" links, "保存" and "取消" while the row is edited (UserRole+8).
class CChangeOperationTxtDelegate : public CMoreOperationDelegate
{
    Q_OBJECT

public:
    explicit CChangeOperationTxtDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
