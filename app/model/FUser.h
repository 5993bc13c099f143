#pragma once

#include "UserCard.h"

// One user of a friend organisation.
struct FUser : public UserCard<FUser>
{
};
