#pragma once

#include "CFriendDataBaseModel.h"

// The members of a chat room with their presence. It keeps no parent: its
// owner deletes it.
class CChatRoomMemberModel : public CFriendDataBaseModel
{
public:
    explicit CChatRoomMemberModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
