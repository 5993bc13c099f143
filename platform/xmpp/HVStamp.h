#pragma once

#include "HVTextExtension.h"

// The server's time stamp of a message: <hvstamp>2024-05-01T08:00:00Z</hvstamp>.
class HVStamp final : public HVTextExtension<HVStamp>
{
public:
    static constexpr int kType = 100;
    static constexpr auto kElement = "hvstamp";
    using HVTextExtension::HVTextExtension;
};
