#pragma once

#include "CFriendDataBaseModel.h"

// The staff of an organisation with their presence.
class COrganizationStaffModel : public CFriendDataBaseModel
{
public:
    explicit COrganizationStaffModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
