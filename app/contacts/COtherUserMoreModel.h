#pragma once

#include "CFriendDataBaseModel.h"

// Other organisations' users with their main car series.
class COtherUserMoreModel : public CFriendDataBaseModel
{
public:
    explicit COtherUserMoreModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

protected:
    // Columns in front of the model's own (the check column of the checkable
    // variant): the roles below speak of the model's own columns.
    int m_leadColumns = 0;
};
