#pragma once

#include "CFriendDataBaseModel.h"

// Other organisations' users: name, phone and an action column.
class COtherUserModel : public CFriendDataBaseModel
{
public:
    explicit COtherUserModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    // Columns in front of the model's own (the check column of the checkable
    // variant): the roles below speak of the model's own columns.
    int m_leadColumns = 0;
};
