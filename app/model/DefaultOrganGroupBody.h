#pragma once

#include "OrganGroupCard.h"

// One organisation group.
struct DefaultOrganGroupBody : public OrganGroupCard<DefaultOrganGroupBody>
{
};
