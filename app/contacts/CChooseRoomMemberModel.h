#pragma once

#include "CChooseObjectsModel.h"

// Chat-room member picker: rows as the recipient picker's, any number checked.
// It keeps no parent: its owner deletes it.
class CChooseRoomMemberModel : public CChooseObjectsModel
{
public:
    explicit CChooseRoomMemberModel(QObject* parent = nullptr);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
