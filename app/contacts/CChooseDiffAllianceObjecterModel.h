#pragma once

#include "CFriendDataBaseModel.h"

// Recipients from other alliances under their heading rows.
class CChooseDiffAllianceObjecterModel : public CFriendDataBaseModel
{
public:
    explicit CChooseDiffAllianceObjecterModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
