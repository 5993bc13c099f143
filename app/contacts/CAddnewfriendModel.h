#pragma once

#include "CFriendDataBaseModel.h"

// New-friend rows: name, second line, action state and the subject's avatar.
class CAddnewfriendModel : public CFriendDataBaseModel
{
public:
    explicit CAddnewfriendModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
