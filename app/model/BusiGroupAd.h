#pragma once

#include "GroupAdCard.h"

// One advertisement as the group dialog reads it: files inside the
// advertisement are not read, only the reply's top-level list.
struct BusiGroupAd : public GroupAdCard<BusiGroupAd>
{
};
