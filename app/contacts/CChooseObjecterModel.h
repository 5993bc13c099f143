#pragma once

#include "CFriendDataBaseModel.h"

// Rows of one kind of recipient, each shown with its action state 2.
class CChooseObjecterModel : public CFriendDataBaseModel
{
public:
    explicit CChooseObjecterModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
