#pragma once

#include "CFriendDataBaseModel.h"

// System notices: time, text, action state and delete column.
class CSystemInfoModel : public CFriendDataBaseModel
{
public:
    explicit CSystemInfoModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
