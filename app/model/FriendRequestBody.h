/*
 * Binds the application list to its one key; the keys inside an entry come from
 * FriendRequest::fields, so changes to them belong there.
 */
#pragma once

#include "FriendRequest.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/ofm005: the friend applications.
struct FriendRequestBody : public MapRecord<FriendRequestBody>
{
    QList<FriendRequest> friendApplys;

    template <class S, class V> static void fields(S& s, V& v) { v("friendApplys", s.friendApplys); }
};
