#pragma once

#include "OrganCard.h"

// Short card of an organisation offered by the competitor search.
struct FindCompetitorOrgan : public OrganCard<FindCompetitorOrgan>
{
};
