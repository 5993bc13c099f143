#pragma once

#include "CFriendDataBaseModel.h"

// Friend picker with group heading rows: at most one person checked.
class CChooseFriendModel : public CFriendDataBaseModel
{
public:
    explicit CChooseFriendModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
