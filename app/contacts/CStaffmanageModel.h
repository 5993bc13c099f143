#pragma once

#include "CFriendDataBaseModel.h"

// Staff management: one staff row can be marked at a time.
class CStaffmanageModel : public CFriendDataBaseModel
{
public:
    explicit CStaffmanageModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
