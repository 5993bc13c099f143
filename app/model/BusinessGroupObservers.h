#pragma once

#include "UserCard.h"

// One observer of the group (a user).
struct BusinessGroupObservers : public UserCard<BusinessGroupObservers>
{
};
