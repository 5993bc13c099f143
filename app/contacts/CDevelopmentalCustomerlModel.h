/*
 * Declares a table model that overrides just the reading and writing of roles and leaves row
 * storage, headers and row changes to its base class.
 */
#pragma once

#include "CFriendDataBaseModel.h"

// Prospective customers: name, phone and the shared-friends switch.
class CDevelopmentalCustomerlModel : public CFriendDataBaseModel
{
public:
    explicit CDevelopmentalCustomerlModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
