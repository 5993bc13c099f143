#pragma once

#include "CFriendDataBaseModel.h"

// The main brands of an organisation, numbered, with a delete column.
class CMaincategoryBrand : public CFriendDataBaseModel
{
public:
    explicit CMaincategoryBrand(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
