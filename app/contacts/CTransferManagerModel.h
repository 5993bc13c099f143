#pragma once

#include "CFriendDataBaseModel.h"

// Members to hand the manager role to: at most one checked.
class CTransferManagerModel : public CFriendDataBaseModel
{
public:
    explicit CTransferManagerModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
