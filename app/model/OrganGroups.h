/*
 * Extends the shared group card with counts, a code and a list of members.
 */
#pragma once

#include "FriendInfo.h"
#include "OrganGroupCard.h"

// A friend group with its entries.
struct OrganGroups : public OrganGroupCard<OrganGroups>
{
    int memberCount = 0;
    int offlineCount = 0;
    int collectCount = 0;
    QList<FriendInfo> groupMembers;
    QString groupCode;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("memberCount", s.memberCount);
        v("offlineCount", s.offlineCount);
        v("collectCount", s.collectCount);
        v("groupMembers", s.groupMembers);
        // This fields hides the inherited one, so without this call id, groupName and seven other
        // keys would be lost.
        OrganGroupCard::fields(s, v);
        v("groupCode", s.groupCode);
    }
};
