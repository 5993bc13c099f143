/*
 * Binds two counters and a list of FriendInfo records at one level of the reply. The counters are
 * values of their own and are not computed from the list's length.
 */
#pragma once

#include "FriendInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/ofm001 and tks2/ofm018: friends with two counts.
struct FriendsBody : public MapRecord<FriendsBody>
{
    int developedCount = 0;
    int friendsShareCount = 0;
    QList<FriendInfo> friends;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("developedCount", s.developedCount);
        v("friendsShareCount", s.friendsShareCount);
        v("friends", s.friends);
    }
};
