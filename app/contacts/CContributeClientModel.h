#pragma once

#include "CFriendDataBaseModel.h"

// Client rows to hand over, with their action state.
class CContributeClientModel : public CFriendDataBaseModel
{
public:
    explicit CContributeClientModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
