#pragma once

#include "CFriendDataBaseModel.h"

// Other organisations' users with their main car series and a check column.
class COtherUserMoreCheckModel : public CFriendDataBaseModel
{
public:
    explicit COtherUserMoreCheckModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
