#pragma once

#include "UserCard.h"

// One user of a friend entry.
struct FriendUser : public UserCard<FriendUser>
{
};
