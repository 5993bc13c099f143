#pragma once

#include "CFriendDataBaseModel.h"

// Friend requests: time, name, phone, action state and delete column.
class CNewfriendModel : public CFriendDataBaseModel
{
public:
    explicit CNewfriendModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
