#pragma once

#include "CFriendDataBaseModel.h"

// Picker rows of people to add to a chat: avatar, name and id.
class CAddChatMemberModel : public CFriendDataBaseModel
{
public:
    explicit CAddChatMemberModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
