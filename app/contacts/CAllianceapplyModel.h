#pragma once

#include "CFriendDataBaseModel.h"

// Alliance applications: type, name, phone and review state in four columns.
class CAllianceapplyModel : public CFriendDataBaseModel
{
public:
    explicit CAllianceapplyModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
