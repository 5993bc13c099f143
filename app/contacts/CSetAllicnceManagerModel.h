#pragma once

#include "CFriendDataBaseModel.h"

// Alliance members, one of whom is checked as the alliance secretary.
class CSetAllicnceManagerModel : public CFriendDataBaseModel
{
public:
    explicit CSetAllicnceManagerModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
