#pragma once

#include "CYellowpageModel.h"

// An organisation's public page: abbreviation, business scope, contact, address, detailed
// address, type, licence images, shop photos, details.
class COrganizationYellowpageModel : public CYellowpageModel
{
public:
    explicit COrganizationYellowpageModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
