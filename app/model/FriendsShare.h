#pragma once

#include "OrganCard.h"

// Short card of an organisation of the friend-sharing service.
struct FriendsShare : public OrganCard<FriendsShare>
{
};
