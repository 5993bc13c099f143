#pragma once

#include "CFriendDataBaseModel.h"

// Delivery addresses: receiver, region, street, phone, the default flag
// (cell 6) and the id (cell 7).
class CReceiveraddressModel : public CFriendDataBaseModel
{
public:
    explicit CReceiveraddressModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Replaces the cells of an existing row.
    void updateRowData(int row, const QStringList& cells);
    // Moves the first default address (cell 6 is 1) to the top; marks and
    // heights stay with their positions.
    void moveFlaggedRowToTop();
};
