#pragma once

#include "FriendsShare.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of fss002: one organisation's shared friends.
struct VisibleShareBody : public MapRecord<VisibleShareBody>
{
    QList<FriendsShare> friendsShare;

    template <class S, class V> static void fields(S& s, V& v) { v("friendsShare", s.friendsShare); }
};
