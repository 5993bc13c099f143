/*
 * Holds a group's settings as plain numbers, which fields pairs with their map keys for whichever
 * visitor is passed in.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The group's settings.
struct BusinessGroupSetting : public MapRecord<BusinessGroupSetting>
{
    int grpId = 0;
    int joinAudit = 0;
    int goodsAudit = 0;
    // A new record starts with 0 in this and the other settings, so 0 alone does not show whether
    // a value was received.
    int defendLeaveTo = 0;
    int defendLeaveDay = 0;
    int defendCnt = 0;
    int friends = 0;
    int outFriendsDay = 0;
    int agreement = 0;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("grpId", s.grpId);
        v("joinAudit", s.joinAudit);
        v("goodsAudit", s.goodsAudit);
        v("defendLeaveTo", s.defendLeaveTo);
        v("defendLeaveDay", s.defendLeaveDay);
        v("defendCnt", s.defendCnt);
        v("friends", s.friends);
        v("outFriendsDay", s.outFriendsDay);
        v("agreement", s.agreement);
        v("updateTime", s.updateTime);
    }
};
