#pragma once

#include "CFriendDataBaseModel.h"

// Other organisations' users: name, phone and an action column.
class COtherUserModel : public CFriendDataBaseModel
{
public:
    explicit COtherUserModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
