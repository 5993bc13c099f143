#pragma once

#include "MapFields.h"
#include "OrganFriendInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/ofm007: friend organisations found for telephone numbers.
struct FriendMobileBody : public MapRecord<FriendMobileBody>
{
    QList<OrganFriendInfo> mobileInfo;

    template <class S, class V> static void fields(S& s, V& v) { v("mobileInfo", s.mobileInfo); }
};
