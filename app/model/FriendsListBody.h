#pragma once

#include "FriendInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/ofm021: friends found by type and keyword.
struct FriendsListBody : public MapRecord<FriendsListBody>
{
    // Read from "friends", written back as "organs".
    QList<FriendInfo> friends;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("friends", MapFields::writtenAs("organs", s.friends));
    }
};
