#pragma once

#include "CFriendDataBaseModel.h"

// Friend groups: the group name, editable in place, and its id.
class CTagManagerModel : public CFriendDataBaseModel
{
public:
    explicit CTagManagerModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
