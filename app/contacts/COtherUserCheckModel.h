#pragma once

#include "CFriendDataBaseModel.h"

// Other organisations' users with a check column.
class COtherUserCheckModel : public CFriendDataBaseModel
{
public:
    explicit COtherUserCheckModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
