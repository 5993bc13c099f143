#pragma once

#include "CYellowpageModel.h"

// An alliance's page: secretary-general unit, phone and details, read by the delegates.
class CAllianceYellowpageModel : public CYellowpageModel
{
public:
    explicit CAllianceYellowpageModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
