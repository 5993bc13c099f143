#pragma once

#include "CFriendDataBaseModel.h"

// Car series to add (mode 0) or remove (any other mode), with their notes.
class CEditCarSeriesModel : public CFriendDataBaseModel
{
public:
    explicit CEditCarSeriesModel(int mode, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    int m_nMode;
};
