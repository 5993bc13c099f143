#pragma once

#include "HVTextExtension.h"

// The room's members when a group message was sent, as one text.
class HVRoommates final : public HVTextExtension<HVRoommates>
{
public:
    static constexpr int kType = 101;
    static constexpr auto kElement = "roommates";
    using HVTextExtension::HVTextExtension;
};
