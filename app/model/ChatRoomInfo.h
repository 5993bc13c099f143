#pragma once

#include "ChatRoomCard.h"

// The room of a ChatRoomDetail.
struct ChatRoomInfo : public ChatRoomCard<ChatRoomInfo>
{
    QString appChan;
    int self = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        // This fields hides the inherited one; without this call the ten shared room keys would be
        // skipped.
        ChatRoomCard::fields(s, v);
        v("appChan", s.appChan);
        v("self", s.self);
    }
};
