#pragma once

#include "CFriendDataBaseModel.h"

// Recipient picker with group heading rows: within a group (cell 3) at most
// one row is checked; rows of different groups can be checked together.
class CChooseObjectsModel : public CFriendDataBaseModel
{
public:
    explicit CChooseObjectsModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

protected:
    CChooseObjectsModel(const QStringList& headers, QObject* parent);
};
