#pragma once

#include "FriendInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A friend group with its entries.
struct OrganGroups : public MapRecord<OrganGroups>
{
    int memberCount = 0;
    int offlineCount = 0;
    int collectCount = 0;
    QList<FriendInfo> groupMembers;
    int id = 0;
    int organID = 0;
    int sort = 0;
    QString groupName;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    int defaulted = 0;
    QString groupCode;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("memberCount", s.memberCount);
        v("offlineCount", s.offlineCount);
        v("collectCount", s.collectCount);
        v("groupMembers", s.groupMembers);
        v("id", s.id);
        v("organID", s.organID);
        v("sort", s.sort);
        v("groupName", s.groupName);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("defaulted", s.defaulted);
        v("groupCode", s.groupCode);
    }
};
