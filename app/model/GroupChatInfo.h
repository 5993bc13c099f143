#pragma once

#include "ChatRoomCard.h"

// The room that a GroupChat reply created: ChatRoomInfo without appChan and self.
struct GroupChatInfo : public ChatRoomCard<GroupChatInfo>
{
};
