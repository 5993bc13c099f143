#pragma once

#include "MapFields.h"

#include <QString>

// The user card that several replies list under their own names (members of a
// friend organisation, of a friend entry, observers of a group).
template <class R> struct UserCard : public MapRecord<R>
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
