#pragma once

#include "QuoteMessage.h"

// An order card.
class OrderMessage : public QuoteMessage
{
public:
    OrderMessage() { setType(10); }
};
