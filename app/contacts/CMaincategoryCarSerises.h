#pragma once

#include "CFriendDataBaseModel.h"

// The main car series of an organisation: maker and series, numbered, with a delete column.
class CMaincategoryCarSerises : public CFriendDataBaseModel
{
public:
    explicit CMaincategoryCarSerises(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
