#pragma once

#include "CYellowpageModel.h"

// An organisation's detail page: abbreviation, business scope, main car series, main
// categories, address, detailed address, type, licence images, shop photos, details.
class COrganizationDetailpageModel : public CYellowpageModel
{
public:
    explicit COrganizationDetailpageModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
