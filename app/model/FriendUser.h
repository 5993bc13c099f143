#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One user of a friend entry.
struct FriendUser : public MapRecord<FriendUser>
{
    int userID = 0;
    QString userName;
    QString avatar;
    QString bnsNo;
    QString jid;
    QString nickName;
    QString buID;
    int workStatus = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("userName", s.userName);
        v("avatar", s.avatar);
        v("bnsNo", s.bnsNo);
        v("jid", s.jid);
        v("nickName", s.nickName);
        v("buID", s.buID);
        v("workStatus", s.workStatus);
    }
};
